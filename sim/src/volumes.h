/* Data volumes: tmpfs mounts of a chosen size, seeded from the root's directory of the same
   path and copied back into it when the command has ended, so the host sees the final state. */
#ifndef TARNSIM_VOLUMES_H
#define TARNSIM_VOLUMES_H

#include "options.h"
#include "unique_fd.h"

#include <vector>

namespace tarnsim {

class MountedVolume {
  public:
    /* Mounts the tmpfs over the directory and copies the directory's contents into it. */
    MountedVolume(int rootFd, const VolumeOptions &options);
    /* Replaces the covered directory's contents with the volume's. Throws SimError. */
    void copy_back(int rootFd) const;

  private:
    std::string path_;
    tarnsdk::UniqueFd covered_; /* the root's own directory under the mount */
};

std::vector<MountedVolume> mount_volumes(int rootFd, const std::vector<VolumeOptions> &wanted);

} // namespace tarnsim

#endif
