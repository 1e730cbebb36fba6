/*
 * Emulates kernel call 405 for the flash driver buffer. Each call appends a line naming the action
 * to a log, then reads the configured answer file and turns its text into an errno. A missing
 * answer file, or text that is neither "ok" nor a positive number, gives ENOSYS. A release call
 * reads the release answer file first and falls back to the shared one.
 */
#include "call405.h"

#include "sim_kernel_paths.h"
#include "small_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarnsim {
namespace {

/* errno to answer as the answer file says, 0 for success; length < 0: no answer file. */
int answer_error(const char *text, ssize_t length) {
    if (length < 0) {
        return ENOSYS;
    }
    if (std::strncmp(text, "ok", 2) == 0) {
        return 0;
    }
    int error = 0;
    // Leading decimal digits only: "5\n" gives 5, while "enosys" has no digits and "0" gives 0,
    // both falling back to ENOSYS.
    for (const char *digit = text; *digit >= '0' && *digit <= '9'; ++digit) {
        error = error * 10 + (*digit - '0');
    }
    return error > 0 ? error : ENOSYS;
}

int configured_error(long reserve) {
    char text[16];
    ssize_t length = -1;
    // Only a release (reserve 0) looks at the release answer file; if it is absent, length stays
    // below 0 and the shared file is read.
    if (reserve == 0) {
        length = read_small_file(kCall405ReleaseAnswerPath, text, sizeof(text) - 1);
    }
    if (length < 0) {
        length = read_small_file(kCall405AnswerPath, text, sizeof(text) - 1);
    }
    // The read was capped at one byte less than the buffer, leaving room for the terminator.
    if (length >= 0) {
        text[length] = '\0';
    }
    return answer_error(text, length);
}

} // namespace

long flash_driver_buffer_call(long reserve) {
    ::mkdir("/.sim/kernel", 0755);
    // Any reserve value other than 1 or 0 is logged as invalid but answered from the shared answer
    // file.
    const char *line = reserve == 1 ? "reserve\n" : reserve == 0 ? "release\n" : "invalid\n";
    append_small_file(kCall405LogPath, line, std::strlen(line));
    int error = configured_error(reserve);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

} // namespace tarnsim
