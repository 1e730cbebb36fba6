#include "call405.h"

#include "sim_kernel_paths.h"
#include "small_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarnsim {
namespace {

/* errno to answer, 0 for success. */
int configured_error() {
    char text[16];
    ssize_t length = read_small_file(kCall405AnswerPath, text, sizeof(text) - 1);
    if (length < 0) {
        return ENOSYS;
    }
    text[length] = '\0';
    if (std::strncmp(text, "ok", 2) == 0) {
        return 0;
    }
    int error = 0;
    for (const char *digit = text; *digit >= '0' && *digit <= '9'; ++digit) {
        error = error * 10 + (*digit - '0');
    }
    return error > 0 ? error : ENOSYS;
}

} // namespace

long flash_driver_buffer_call(long reserve) {
    ::mkdir("/.sim/kernel", 0755);
    const char *line = reserve == 1 ? "reserve\n" : reserve == 0 ? "release\n" : "invalid\n";
    append_small_file(kCall405LogPath, line, std::strlen(line));
    int error = configured_error();
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

} // namespace tarnsim
