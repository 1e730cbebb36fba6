/* Peak resident size of each appliance process, for benchmarks that bound a program's memory.
   The figures a parent gets from wait4() include every descendant it reaped, so a program that
   runs dd or xz would be charged with theirs. The kernel's own high-water mark of one process
   (VmHWM in /proc/self/status) is exact, but only the process itself can read it at its very
   end; this library is already loaded into every dynamically linked appliance process, so it
   reads the mark when the process exits and leaves it in kPeakRssDir/<pid> as
   "<name> <VmHWM in KiB>\n". Processes that end with _exit() (children between fork and exec)
   or by a signal leave no record. Without the directory nothing is written. */
#include "sim_kernel_paths.h"
#include "small_file.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tarnsim {
namespace {

constexpr std::size_t kStatusCapacity = 8192;

/* The value of a "Key:\tvalue\n" line of a status text, without leading blanks; nullptr and 0
   when the key is absent. */
const char *status_value(const char *status, const char *key, std::size_t *length) {
    std::size_t keyLength = std::strlen(key);
    for (const char *line = status; *line != '\0';) {
        const char *end = std::strchr(line, '\n');
        if (end == nullptr) {
            end = line + std::strlen(line);
        }
        if (std::strncmp(line, key, keyLength) == 0) {
            const char *value = line + keyLength;
            while (value < end && (*value == ' ' || *value == '\t')) {
                ++value;
            }
            *length = static_cast<std::size_t>(end - value);
            return value;
        }
        line = *end == '\0' ? end : end + 1;
    }
    *length = 0;
    return nullptr;
}

__attribute__((destructor)) void report_peak_rss() {
    if (::access(kPeakRssDir, W_OK) != 0) {
        return;
    }
    char status[kStatusCapacity];
    ssize_t length = read_small_file("/proc/self/status", status, sizeof(status) - 1);
    if (length <= 0) {
        return;
    }
    status[length] = '\0';
    std::size_t nameLength = 0;
    std::size_t peakLength = 0;
    const char *name = status_value(status, "Name:", &nameLength);
    const char *peak = status_value(status, "VmHWM:", &peakLength);
    if (name == nullptr || peak == nullptr) {
        return;
    }
    /* "1234 kB": keep the number. */
    std::size_t digits = 0;
    while (digits < peakLength && peak[digits] >= '0' && peak[digits] <= '9') {
        ++digits;
    }
    char path[64];
    char line[96];
    std::snprintf(path, sizeof(path), "%s/%d", kPeakRssDir, static_cast<int>(::getpid()));
    int lineLength = std::snprintf(line, sizeof(line), "%.*s %.*s\n", static_cast<int>(nameLength),
                                   name, static_cast<int>(digits), peak);
    if (lineLength > 0 && static_cast<std::size_t>(lineLength) < sizeof(line)) {
        write_small_file(path, line, static_cast<std::size_t>(lineLength));
    }
}

} // namespace
} // namespace tarnsim
