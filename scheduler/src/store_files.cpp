// The store lock and the whole-file copy of the task stores.
#include "store_files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

#include "file_rewrite.h"
#include "file_temp.h"
#include "tarnsdk/error.h"

namespace tarnsched {
namespace {

constexpr const char *kLockDir = "/tmp/lock";
constexpr size_t kCopyChunk = 65536;

} // namespace

StoreLock::StoreLock(const char *szLockFile) {
    // An existing lock directory is accepted; any other mkdir failure leaves the lock not held.
    if (mkdir(kLockDir, 0755) != 0 && errno != EEXIST) {
        TLIBC_ERR_SET(TLIBC_ERR_LOCK_DIR);
        return;
    }
    // O_NOFOLLOW makes open fail when the lock path is a symbolic link; the 0600 mode applies only
    // when the file is created.
    fd_.reset(open(szLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    int locked = -1;
    if (fd_) {
        // flock blocks until other holders release the lock and is retried when a signal
        // interrupts it.
        do {
            locked = flock(fd_.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
    }
    held_ = locked == 0;
    if (!held_) {
        TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
    }
}

bool write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        // A write interrupted before any byte (-1 with EINTR) removes nothing and is tried again.
        bytes.remove_prefix(written > 0 ? static_cast<size_t>(written) : 0);
    }
    return true;
}

bool copy_file_whole(const char *szSource, const char *szTarget) {
    tarnsdk::UniqueFd source(open(szSource, O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!source || fstat(source.get(), &status) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    const std::string target(szTarget);
    tarnsdk::TempFile temp = tarnsdk::TempFile::beside(target, 0600);
    if (!temp) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    // The copy moves up to 64 KiB per read, through a buffer on the stack.
    char buffer[kCopyChunk];
    for (;;) {
        const ssize_t got = read(source.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return false;
        }
        if (got == 0) {
            break;
        }
        if (!write_whole(temp.fd(), std::string_view(buffer, static_cast<size_t>(got)))) {
            TLIBC_ERR_SET(TLIBC_ERR_WRITE);
            return false;
        }
    }
    // The temporary file starts at 0600 and takes the source's permission bits, setuid, setgid and
    // sticky included; fsync comes before rename so the target name never points at data still
    // unwritten.
    if (fchmod(temp.fd(), status.st_mode & 07777) != 0 || fsync(temp.fd()) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    if (rename(temp.path().c_str(), szTarget) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_RENAME);
        return false;
    }
    // commit is reached only after the rename succeeded; every earlier return skips it.
    temp.commit();
    tarnsdk::sync_parent_directory(target);
    return true;
}

} // namespace tarnsched
