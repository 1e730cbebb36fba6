/* The emulated appliance kernel around the command: its library preloaded into every
   dynamically linked program, and its /proc/mtd drawn from the root's flash layout. */
#ifndef TARNSIM_APPLIANCE_KERNEL_H
#define TARNSIM_APPLIANCE_KERNEL_H

#include "self_paths.h"

#include <string>
#include <vector>

namespace tarnsim {

/* Environment entries that load the kernel library (empty when it is not built). The
   caller's own entries come after them and may replace them. */
std::vector<std::string> appliance_kernel_env(const SelfPaths &self);

/* Writes /proc/mtd from the flash layout when the root has one. Throws SimError when the
   layout is malformed. */
void write_proc_mtd(int rootFd);

} // namespace tarnsim

#endif
