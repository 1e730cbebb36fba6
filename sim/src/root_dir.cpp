/*
 * Resolves a caller-given directory to its canonical path, rejects any path the host system owns,
 * and keeps an open descriptor to it. reopen() opens the same path again and compares device and
 * inode with the first descriptor, so a different directory found there later is caught.
 */
#include "root_dir.h"

#include "sim_error.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace tarnsim {
namespace {

constexpr std::array<std::string_view, 23> kTopLevelDirectories = {
    "/",      "/bin",    "/boot",  "/dev", "/etc", "/home", "/lib",    "/lib32",
    "/lib64", "/libx32", "/media", "/mnt", "/opt", "/proc", "/root",   "/run",
    "/sbin",  "/srv",    "/sys",   "/tmp", "/usr", "/var",  "/var/tmp"};

// Each entry ends in "/" so the prefix test matches only paths below these trees: "/usr/lib"
// matches "/usr/", but "/usrlocal" does not.
constexpr std::array<std::string_view, 7> kSystemTrees = {"/usr/", "/etc/",  "/proc/", "/sys/",
                                                          "/dev/", "/boot/", "/run/"};

tarnsdk::UniqueFd open_directory(const std::string &path) {
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link, so the descriptor
    // names the directory itself.
    tarnsdk::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        throw_errno("cannot open appliance root " + path);
    }
    return fd;
}

} // namespace

bool is_system_directory(const std::string &canonicalPath) {
    if (std::find(kTopLevelDirectories.begin(), kTopLevelDirectories.end(), canonicalPath) !=
        kTopLevelDirectories.end()) {
        return true;
    }
    return std::any_of(kSystemTrees.begin(), kSystemTrees.end(),
                       [&](std::string_view tree) { return canonicalPath.starts_with(tree); });
}

RootDir RootDir::open(const std::string &dir) {
    char resolved[PATH_MAX];
    if (::realpath(dir.c_str(), resolved) == nullptr) {
        throw_errno("appliance root " + dir);
    }
    std::string path = resolved;
    if (is_system_directory(path)) {
        throw SimError("refusing to use " + path + " as appliance root: it is a host directory");
    }
    return {path, open_directory(path)};
}

RootDir RootDir::reopen() const {
    tarnsdk::UniqueFd fd = open_directory(path_);
    struct stat checked {};
    struct stat now {};
    // Equal st_dev and st_ino mean both descriptors name the same directory. A failed fstat on
    // either side counts as a change too.
    if (::fstat(fd_.get(), &checked) != 0 || ::fstat(fd.get(), &now) != 0 ||
        checked.st_dev != now.st_dev || checked.st_ino != now.st_ino) {
        throw SimError("appliance root " + path_ + " changed during set-up");
    }
    return {path_, std::move(fd)};
}

} // namespace tarnsim
