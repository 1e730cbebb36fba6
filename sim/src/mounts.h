/* Mount operations of the appliance's private mount namespace. Targets are appliance paths
   resolved inside the root (they must exist), so a mount can never land outside it. */
#ifndef TARNSIM_MOUNTS_H
#define TARNSIM_MOUNTS_H

#include <string>

namespace tarnsim {

/* Moves the calling process into new mount and IPC namespaces; the mounts propagate nowhere. */
void enter_private_namespaces();

/* Binds a host path onto the target; read-only when asked. */
void bind_mount(const std::string &hostPath, int rootFd, const std::string &target, bool readOnly);

/* Mounts a tmpfs with the given mount data (size=..., mode=...). */
void mount_tmpfs(int rootFd, const std::string &target, const std::string &data);

/* Mounts a procfs of the caller's process id namespace. */
void mount_procfs(int rootFd, const std::string &target);

} // namespace tarnsim

#endif
