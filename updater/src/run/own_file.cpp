// A symbolic link or a foreign file planted in a world-writable folder must never make the
// updater (running as root) write somewhere else: no link is followed, a new file is created
// exclusively, and what is found is checked on the open descriptor itself.
#include "own_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updt {

namespace {

constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0644;

bool is_own_regular_file(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           status.st_nlink == 1;
}

} // namespace

tarnsdk::UniqueFd open_own_file(int dirFd, const char *szName) {
    tarnsdk::UniqueFd fd(openat(dirFd, szName, kOpenFlags));
    if (!fd && errno == ENOENT) {
        fd.reset(openat(dirFd, szName, kOpenFlags | O_CREAT | O_EXCL, kNewFileMode));
    }
    if (fd && !is_own_regular_file(fd.get())) {
        fd.reset();
        errno = EPERM;
    }
    return fd;
}

} // namespace updt
