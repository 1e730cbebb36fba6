/* The appliance's base layout, added to the caller's root where missing: directories, user
   space, device and mount points. Runs before any mount, from the host side. */
#ifndef TARNSIM_ROOT_LAYOUT_H
#define TARNSIM_ROOT_LAYOUT_H

#include "options.h"
#include "self_paths.h"

#include <string>
#include <vector>

namespace tarnsim {

/* Host library directories bound read-only into the appliance: those of /usr/lib and
   /usr/lib64 present on this host. */
std::vector<std::string> host_library_dirs();

/* Device nodes of the host bound into the appliance's /dev. */
inline constexpr const char *kHostDevices[] = {"/dev/null", "/dev/zero", "/dev/urandom"};

/* Mount point of the real procfs inside the root. */
inline constexpr const char *kProcfsMountPoint = "/.sim/procfs";

/* Throws SimError. */
void prepare_root(int rootFd, const SimOptions &options, const SelfPaths &self);

} // namespace tarnsim

#endif
