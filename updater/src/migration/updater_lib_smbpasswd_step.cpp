// The file service's password file must not list system accounts (user ids below 1024): old
// releases added some of them.
//
// The file is rewritten beside itself and renamed over the original only when every line was
// read and written: with the original's owner and mode, forced to disk first, so that the
// password file is always either the old one or the complete new one.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "file_line_reader.h"
#include "file_rewrite.h"
#include "file_stream.h"
#include "file_temp.h"
#include "tarnsdk/error.h"
#include "updater_lib.h"

namespace {

constexpr const char *kSmbPasswd = "/usr/tarn/etc/private/smbpasswd";
constexpr unsigned long kFirstUserId = 1024;

/* "<name>:<uid>:..." with a user id below 1024. Comments, blank lines and lines that do not
 * have that form are not system accounts and stay. */
bool is_system_account(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return false;
    }
    char first = line[start];
    if (first == '#' || first == '\r' || first == '\n') {
        return false;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    unsigned long userId = 0;
    size_t pos = colon + 1;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
        userId = userId * 10 + static_cast<unsigned long>(line[pos] - '0');
        if (userId >= kFirstUserId) {
            return false; // a regular account, however many digits follow
        }
    }
    return pos > colon + 1 && pos < line.size() && line[pos] == ':';
}

/* The account a line names, for messages: the line itself holds password hashes. */
std::string_view account_of(std::string_view line) {
    return line.substr(0, line.find(':'));
}

/* Flush, owner and mode of the original, fsync, close: false when any of it failed. */
bool finish_output(tarnsdk::UniqueFile &output, const struct stat &original) {
    FILE *stream = output.get();
    int fd = fileno(stream);
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // Owner before mode: changing the owner may clear the set-id bits.
    ok = ok && fchown(fd, original.st_uid, original.st_gid) == 0 &&
         fchmod(fd, original.st_mode & 07777) == 0 && fsync(fd) == 0;
    return output.close() == 0 && ok;
}

} // namespace

extern "C" int UpdateSmbPasswdSystemUsers(void) {
    tarnsdk::UniqueFile input(std::fopen(kSmbPasswd, "re"));
    struct stat original {};
    if (!input || fstat(fileno(input.get()), &original) != 0 || !S_ISREG(original.st_mode)) {
        return -1;
    }
    std::string tempName = std::string(kSmbPasswd) + ".XXXXXX";
    int fd = tarnsdk::create_unique_file(tempName.data(), 0600);
    if (fd < 0) {
        TLIBC_LOG_ERR("mkstemp tmpfile failed, %m");
        return -1;
    }
    tarnsdk::TempFile temp(tarnsdk::UniqueFd(fd), tempName);
    tarnsdk::UniqueFile output(fdopen(temp.fd(), "w"));
    if (!output) {
        TLIBC_LOG_ERR("open tmpfile failed, %m");
        return -1;
    }
    temp.release_fd();

    tarnsdk::LineReader reader(input.get());
    int lines = 0;
    while (reader.next()) {
        ++lines;
        std::string_view line = reader.raw();
        if (is_system_account(reader.text())) {
            continue;
        }
        if (std::fwrite(line.data(), 1, line.size(), output.get()) != line.size()) {
            std::string account(account_of(reader.text()));
            TLIBC_LOG_ERR("fputs failed (%m) %s", account.c_str());
        }
    }
    // Both failures leave the password file as it was; the migration itself goes on.
    if (reader.failed()) {
        TLIBC_LOG_ERR("read smbpasswd failed (%m) %d", lines);
        return 0;
    }
    if (!finish_output(output, original)) {
        TLIBC_LOG_ERR("write [%s] failed (%m) %d", temp.path().c_str(), lines);
        return 0;
    }
    if (std::rename(temp.path().c_str(), kSmbPasswd) != 0) {
        TLIBC_LOG_ERR("rename [%s] failed (%m)", temp.path().c_str());
        return 0;
    }
    temp.commit();
    tarnsdk::sync_parent_directory(kSmbPasswd);
    return 0;
}
