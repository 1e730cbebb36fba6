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

bool is_own_folder(int fd, OwnFolderSharing sharing) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) ||
        (status.st_uid != geteuid() && status.st_uid != 0)) {
        return false;
    }
    bool othersMayAdd = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersMayAdd || (sharing == OwnFolderSharing::Sticky && (status.st_mode & S_ISVTX));
}

} // namespace

tarnsdk::UniqueFd open_own_file(int dirFd, const char *szName, OwnFileMissing missing) {
    tarnsdk::UniqueFd fd(openat(dirFd, szName, kOpenFlags));
    if (!fd && errno == ENOENT && missing == OwnFileMissing::Create) {
        fd.reset(openat(dirFd, szName, kOpenFlags | O_CREAT | O_EXCL, kNewFileMode));
        if (!fd && errno == EEXIST) {
            // Another process created it in between: take its file, under the same checks.
            fd.reset(openat(dirFd, szName, kOpenFlags));
        }
    }
    if (fd && !is_own_regular_file(fd.get())) {
        fd.reset();
        errno = EPERM;
    }
    return fd;
}

tarnsdk::UniqueFd open_own_folder(const char *szPath, mode_t mode, OwnFolderSharing sharing) {
    if (mkdir(szPath, mode) != 0 && errno != EEXIST) {
        return {};
    }
    tarnsdk::UniqueFd dir(open(szPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir && !is_own_folder(dir.get(), sharing)) {
        dir.reset();
        errno = EPERM;
    }
    return dir;
}

} // namespace updt
