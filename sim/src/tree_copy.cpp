/*
 * Copies and clears directory trees by descriptor, working relative to open directories.
 * copy_tree_contents records the source's device and hands each name to copy_entry. copy_entry
 * recreates directories, regular files, links and special files, and calls back into
 * copy_tree_contents for each subdirectory. clear_tree_contents walks the tree the same way and
 * removes from the bottom up. Each directory's names are listed in full before any entry is
 * touched.
 */
#include "tree_copy.h"

#include "sim_error.h"
#include "unique_fd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnsim {
namespace {

using tarnsdk::UniqueFd;

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

/* The names inside a directory, read through a duplicate so dirFd stays usable. */
std::vector<std::string> list_names(int dirFd) {
    // fdopendir takes over the descriptor it is given, and closedir closes it; the duplicate keeps
    // the caller's dirFd open.
    int dup = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) {
        throw_errno("cannot duplicate a directory descriptor");
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dup));
    if (!dir) {
        ::close(dup);
        throw_errno("cannot read a directory");
    }
    ::rewinddir(dir.get());
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    return names;
}

struct stat stat_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw_errno("cannot query a directory");
    }
    return st;
}

UniqueFd open_at(int dirFd, const std::string &name, int flags, mode_t mode = 0) {
    // O_NOFOLLOW makes the open fail on a symbolic link, so neither walk follows a link.
    UniqueFd fd(::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
        throw_errno("cannot open " + name);
    }
    return fd;
}

} // namespace

void copy_file_data(int srcFd, int dstFd, off_t size, const std::string &name) {
    off_t offset = 0;
    while (offset < size) {
        // sendfile advances offset itself, and a short copy loops for the rest. A return of 0
        // before size is reached ends with an error instead of looping.
        ssize_t copied = ::sendfile(dstFd, srcFd, &offset, static_cast<size_t>(size - offset));
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied <= 0) {
            throw_errno("cannot copy " + name);
        }
    }
}

namespace {

void copy_entry(int srcDir, int dstDir, const std::string &name, dev_t device) {
    struct stat st {};
    if (::fstatat(srcDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        throw_errno("cannot query " + name);
    }
    // A different device means a mount inside the tree, which is left out.
    if (st.st_dev != device) {
        return;
    }
    const char *n = name.c_str();
    if (S_ISDIR(st.st_mode)) {
        // The directory is created 0700 so it can be filled. copy_attributes sets its real mode
        // only after its contents are in.
        if (::mkdirat(dstDir, n, 0700) != 0) {
            throw_errno("cannot create directory " + name);
        }
        UniqueFd src = open_at(srcDir, name, O_RDONLY | O_DIRECTORY);
        UniqueFd dst = open_at(dstDir, name, O_RDONLY | O_DIRECTORY);
        copy_tree_contents(src.get(), dst.get());
        copy_attributes(dst.get(), st);
    } else if (S_ISREG(st.st_mode)) {
        UniqueFd src = open_at(srcDir, name, O_RDONLY);
        UniqueFd dst = open_at(dstDir, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        copy_file_data(src.get(), dst.get(), st.st_size, name);
        copy_attributes(dst.get(), st);
    } else if (S_ISLNK(st.st_mode)) {
        // A link's st_size is its target length. The extra byte lets a longer target show as
        // length == size, which is rejected.
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        ssize_t length = ::readlinkat(srcDir, n, target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            throw_errno("cannot read link " + name);
        }
        target.resize(static_cast<size_t>(length));
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::symlinkat(target.c_str(), dstDir, n) != 0 ||
            ::fchownat(dstDir, n, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::utimensat(dstDir, n, times, AT_SYMLINK_NOFOLLOW) != 0) {
            throw_errno("cannot copy link " + name);
        }
    } else {
        // mknodat recreates FIFOs, sockets and device nodes from the mode and device number.
        // fchmodat follows because the mode mknodat applies is reduced by the umask.
        if (::mknodat(dstDir, n, st.st_mode, st.st_rdev) != 0 ||
            ::fchownat(dstDir, n, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fchmodat(dstDir, n, st.st_mode & 07777, 0) != 0) {
            throw_errno("cannot copy special file " + name);
        }
    }
}

} // namespace

void copy_attributes(int dstFd, const struct stat &st) {
    /* Owner first: changing it clears the set-id bits that the mode then restores. */
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchown(dstFd, st.st_uid, st.st_gid) != 0 || ::fchmod(dstFd, st.st_mode & 07777) != 0 ||
        ::futimens(dstFd, times) != 0) {
        throw_errno("cannot set owner, mode or times");
    }
}

void copy_tree_contents(int srcDir, int dstDir) {
    dev_t device = stat_of(srcDir).st_dev;
    for (const std::string &name : list_names(srcDir)) {
        copy_entry(srcDir, dstDir, name, device);
    }
}

void clear_tree_contents(int dirFd) {
    dev_t device = stat_of(dirFd).st_dev;
    for (const std::string &name : list_names(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            throw_errno("cannot query " + name);
        }
        if (st.st_dev != device) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            UniqueFd sub = open_at(dirFd, name, O_RDONLY | O_DIRECTORY);
            clear_tree_contents(sub.get());
        }
        // A subdirectory is emptied first because AT_REMOVEDIR removes only empty directories.
        if (::unlinkat(dirFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
            throw_errno("cannot remove " + name);
        }
    }
}

} // namespace tarnsim
