// The progress record is overwritten in place and never truncated: its trailing blanks cover the
// tail of a longer earlier record, so a reader always parses the latest letter and number. The
// file lives in "/tmp": a link or a file that is not ours found there loses the record instead of
// redirecting the write.
#include "progress.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "own_file.h"

namespace {

constexpr int kLockRetries = 20;
constexpr useconds_t kLockRetryPauseUs = 337;

bool take_lock(int fd, bool wait) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    if (!wait) {
        return false;
    }
    for (int retry = 0; retry < kLockRetries; ++retry) {
        if (retry > 0) {
            usleep(kLockRetryPauseUs);
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int UPDTLockedWrite(const char *szPath, const char *szText, int wait) {
    tarnsdk::UniqueFd fd = updt::open_own_file(AT_FDCWD, szPath);
    if (!fd) {
        return UPDT_LOCKED_WRITE_OPEN;
    }
    if (!take_lock(fd.get(), wait != 0)) {
        return UPDT_LOCKED_WRITE_LOCK;
    }
    size_t length = strlen(szText);
    ssize_t written = write(fd.get(), szText, length);
    flock(fd.get(), LOCK_UN);
    return written == static_cast<ssize_t>(length) ? UPDT_LOCKED_WRITE_OK : UPDT_LOCKED_WRITE_WRITE;
}

extern "C" int UPDTSetProgress(char phase, int value) {
    char record[32];
    snprintf(record, sizeof(record), "%c:%d:      ", phase, value);
    return UPDTLockedWrite(SZF_UPDATE_PROGRESS, record, 1);
}
