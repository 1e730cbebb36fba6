/*
 * Mounts a tmpfs over each volume directory in the root, seeded with a copy of what it covers, and
 * can copy the tmpfs contents back. MountedVolume keeps a descriptor to the covered directory,
 * opened before the mount. That descriptor still reaches the hidden directory, while a fresh open
 * by path reaches the tmpfs.
 */
#include "volumes.h"

#include "in_root.h"
#include "mounts.h"
#include "sim_error.h"
#include "tree_copy.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnsim {
namespace {

/* The tmpfs root takes the owner and mode of the directory it covers. */
std::string tmpfs_data(const VolumeOptions &options, const struct stat &covered) {
    char data[128];
    // Example: 1048576 bytes over a 0755 directory owned by root gives
    // "size=1048576,mode=755,uid=0,gid=0".
    std::snprintf(data, sizeof data, "size=%llu,mode=%o,uid=%u,gid=%u",
                  static_cast<unsigned long long>(options.bytes), covered.st_mode & 07777,
                  covered.st_uid, covered.st_gid);
    return data;
}

UniqueFd open_volume(int rootFd, const std::string &path) {
    return open_in_root(rootFd, path, O_RDONLY | O_DIRECTORY);
}

} // namespace

MountedVolume::MountedVolume(int rootFd, const VolumeOptions &options)
    : path_(options.path), covered_(open_volume(rootFd, options.path)) {
    struct stat st {};
    if (::fstat(covered_.get(), &st) != 0) {
        throw_errno("cannot query " + path_);
    }
    mount_tmpfs(rootFd, path_, tmpfs_data(options, st));
    UniqueFd volume = open_volume(rootFd, path_);
    copy_tree_contents(covered_.get(), volume.get());
}

void MountedVolume::copy_back(int rootFd) const {
    UniqueFd volume = open_volume(rootFd, path_);
    struct stat st {};
    if (::fstat(volume.get(), &st) != 0) {
        throw_errno("cannot query " + path_);
    }
    // Emptying the covered directory first keeps files deleted in the volume from surviving. It
    // then takes the volume's contents and the volume root's owner, mode and times.
    clear_tree_contents(covered_.get());
    copy_tree_contents(volume.get(), covered_.get());
    copy_attributes(covered_.get(), st);
}

std::vector<MountedVolume> mount_volumes(int rootFd, const std::vector<VolumeOptions> &wanted) {
    std::vector<MountedVolume> volumes;
    volumes.reserve(wanted.size());
    for (const VolumeOptions &options : wanted) {
        volumes.emplace_back(rootFd, options);
    }
    return volumes;
}

} // namespace tarnsim
