// Reading and writing the power schedule file.
#include "power_sched_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "file_line_reader.h"
#include "file_stream.h"
#include "store_files.h"
#include "tarnsdk/error.h"
#include "tarnsdk/section.h"
#include "unique_fd.h"

namespace tarnsched {
namespace {

// The file is written whole here first and then copied over the schedule file.
constexpr const char *kTempFile = "/tmp/power_sched.conf.tmp";
constexpr const char *kOnSection = "Power On schedule";
constexpr const char *kOffSection = "Power Off schedule";

// Logs the rejected text, sets the format error and returns false, so callers can return its
// result directly.
bool refuse(const char *szWhat, const std::string &text) {
    syslog(LOG_ERR, "%s:%d Bad power schedule: %s [%s]", __FILE_NAME__, __LINE__, szWhat,
           text.c_str());
    TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
    return false;
}

/* One entry line: a decimal number up to the line end (blanks allowed after it). */
bool parse_entry(std::string_view text, std::vector<PowerEntry> &entries) {
    // A NUL-terminated copy is needed because strtoll reads until it stops, not up to the view's
    // length.
    const std::string line(text);
    char *end = nullptr;
    errno = 0;
    const long long number = std::strtoll(line.c_str(), &end, 10);
    // Only trailing blanks may follow the number. For example, "25102110 x" leaves "x" and is
    // refused.
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    const std::optional<PowerEntry> entry =
        errno == 0 && *end == '\0' ? power_entry_unpack(number) : std::nullopt;
    if (!entry) {
        return refuse("entry", line);
    }
    // The cap comes from kPowerEntriesMax and applies to each section separately.
    if (entries.size() >= kPowerEntriesMax) {
        return refuse("more than 100 entries in a section", line);
    }
    entries.push_back(*entry);
    return true;
}

std::string section_text(const char *szName, const std::vector<PowerEntry> &entries) {
    std::string text = std::string("[") + szName + "]\n";
    for (const PowerEntry &entry : entries) {
        // The packed value is at most 25 bits, so the int cast keeps it positive, and parse_entry
        // reads this decimal text back.
        text += std::to_string(static_cast<int>(power_entry_pack(entry))) + "\n";
    }
    return text;
}

} // namespace

// The schedule is reset first, and a missing file counts as an empty schedule. A line starting
// with '[' selects a section, and an unknown header deselects it. Only lines starting with a digit
// inside a known section are parsed; all other lines, including those before the first header, are
// ignored.
bool power_schedule_read(PowerSchedule &schedule) {
    schedule = PowerSchedule{};
    tarnsdk::UniqueFile input(std::fopen(kPowerSchedFile, "re"));
    if (!input) {
        if (errno == ENOENT) {
            return true;
        }
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    tarnsdk::LineReader reader(input.get());
    std::vector<PowerEntry> *section = nullptr;
    while (reader.next()) {
        const std::string_view text = reader.text();
        if (!text.empty() && text.front() == '[') {
            const std::string line(text);
            section = TLIBCFileMatchSection(line.c_str(), kOnSection) == 1    ? &schedule.on
                      : TLIBCFileMatchSection(line.c_str(), kOffSection) == 1 ? &schedule.off
                                                                              : nullptr;
        } else if (section != nullptr && !text.empty() &&
                   std::isdigit(static_cast<unsigned char>(text.front())) &&
                   !parse_entry(text, *section)) {
            return false;
        }
    }
    // next() also stops on a read error, which is told apart from the end of the file only here.
    if (reader.failed()) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return false;
    }
    return true;
}

bool power_schedule_write(const PowerSchedule &schedule) {
    const std::string text =
        section_text(kOnSection, schedule.on) + section_text(kOffSection, schedule.off);
    {
        // O_NOFOLLOW makes the open fail if the fixed temp path is a symlink. The inner scope
        // ensures the descriptor is closed before the copy.
        tarnsdk::UniqueFd temp(
            open(kTempFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!temp || !write_whole(temp.get(), text) || fsync(temp.get()) != 0 ||
            temp.close() != 0) {
            TLIBC_ERR_SET(TLIBC_ERR_WRITE);
            unlink(kTempFile);
            return false;
        }
    }
    const bool copied = copy_file_whole(kTempFile, kPowerSchedFile);
    // The temp file is removed whether or not the copy succeeded.
    unlink(kTempFile);
    return copied;
}

} // namespace tarnsched
