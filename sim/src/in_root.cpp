/*
 * Resolves appliance paths against a root directory descriptor with openat2 and RESOLVE_IN_ROOT,
 * so absolute links and ".." are clamped to the root, and builds the create helpers on that. Each
 * create helper first uses parent_in_root to open, creating it when missing, the directory holding
 * the last component. It then acts on that single name relative to the parent descriptor with
 * O_EXCL and O_NOFOLLOW or symlinkat, so an existing entry is left as it is and never followed.
 */
#include "in_root.h"

#include "sim_error.h"
#include "tree_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnsim {
namespace {

// Returns -1 with errno set rather than throwing, so make_dirs_in_root can tell ENOENT apart.
// openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is given, hence the conditional.
int raw_open_in_root(int rootFd, const std::string &path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<unsigned>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how));
}

// "/a/b" gives "/a"; "/a" and a name with no slash both give "/".
std::string parent_path(const std::string &path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos || pos == 0 ? "/" : path.substr(0, pos);
}

std::string strip_trailing_slashes(std::string path) {
    // Stops at size 1 so "/" itself survives.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

UniqueFd open_in_root(int rootFd, const std::string &path, int flags, mode_t mode) {
    UniqueFd fd(raw_open_in_root(rootFd, path, flags, mode));
    if (!fd) {
        throw_errno("cannot open " + path + " in the appliance root");
    }
    return fd;
}

UniqueFd make_dirs_in_root(int rootFd, const std::string &path, mode_t mode) {
    UniqueFd dir(raw_open_in_root(rootFd, path, O_RDONLY | O_DIRECTORY, 0));
    // An existing directory returns at once; only ENOENT leads to creating it, and any other error
    // is thrown.
    if (dir || errno != ENOENT) {
        if (!dir) {
            throw_errno("cannot open directory " + path + " in the appliance root");
        }
        return dir;
    }
    std::string cleaned = strip_trailing_slashes(path);
    // Recurses to the top, e.g. "/usr/tarn/bin/" creates "/usr", then "/usr/tarn", then
    // "/usr/tarn/bin", ending at "/", which opens as the root.
    UniqueFd parent = make_dirs_in_root(rootFd, parent_path(cleaned), mode);
    std::string name = cleaned.substr(cleaned.find_last_of('/') + 1);
    // EEXIST is accepted for a name that appeared meanwhile; the final reopen then checks that it
    // is a directory.
    if (::mkdirat(parent.get(), name.c_str(), mode) != 0 && errno != EEXIST) {
        throw_errno("cannot create directory " + path + " in the appliance root");
    }
    return open_in_root(rootFd, cleaned, O_RDONLY | O_DIRECTORY);
}

ParentEntry parent_in_root(int rootFd, const std::string &path) {
    std::string cleaned = strip_trailing_slashes(path);
    auto pos = cleaned.find_last_of('/');
    std::string name = pos == std::string::npos ? cleaned : cleaned.substr(pos + 1);
    // Rejects names that cannot become a new entry; "/" or "/a/.." end here.
    if (name.empty() || name == "." || name == "..") {
        throw SimError("not a file name in the appliance root: " + path);
    }
    return {make_dirs_in_root(rootFd, parent_path(cleaned)), name};
}

bool create_file_in_root(int rootFd, const std::string &path, mode_t mode) {
    ParentEntry entry = parent_in_root(rootFd, path);
    UniqueFd fd(::openat(entry.parent.get(), entry.name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd && errno != EEXIST) {
        throw_errno("cannot create " + path + " in the appliance root");
    }
    // The descriptor closes on return, leaving an empty file; false means some entry already held
    // the name.
    return static_cast<bool>(fd);
}

void create_symlink_in_root(int rootFd, const std::string &path, const std::string &target) {
    ParentEntry entry = parent_in_root(rootFd, path);
    if (::symlinkat(target.c_str(), entry.parent.get(), entry.name.c_str()) != 0 &&
        errno != EEXIST) {
        throw_errno("cannot create link " + path + " in the appliance root");
    }
}

bool copy_host_file_in_root(int rootFd, const std::string &hostFile, const std::string &path,
                            mode_t mode) {
    ParentEntry entry = parent_in_root(rootFd, path);
    // Creating the destination first means an existing entry returns false before the host file is
    // even opened.
    UniqueFd dst(::openat(entry.parent.get(), entry.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!dst) {
        if (errno == EEXIST) {
            return false;
        }
        throw_errno("cannot create " + path + " in the appliance root");
    }
    UniqueFd src(::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!src || ::fstat(src.get(), &st) != 0) {
        throw_errno("cannot read " + hostFile);
    }
    copy_file_data(src.get(), dst.get(), st.st_size, hostFile);
    // The creation mode is reduced by the umask, so the mode is set again explicitly.
    if (::fchmod(dst.get(), mode) != 0) {
        throw_errno("cannot set the mode of " + path);
    }
    return true;
}

std::string fd_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace tarnsim
