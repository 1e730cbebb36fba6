/* The appliance's /proc: a small tmpfs with the appliance kernel's own files (seeded from what
   the caller put in <root>/proc and from --proc), linked into a real procfs mounted at a
   hidden place in the root for everything the host kernel provides. */
#ifndef TARNSIM_PROC_TREE_H
#define TARNSIM_PROC_TREE_H

#include "options.h"

#include <vector>

namespace tarnsim {

/* Numeric entries /proc/1 .. /proc/N linked into the procfs. The run has its own process id
   namespace, so its processes count up from 1; process-specific paths such as
   /proc/<pid>/task (read by the leak checker of sanitizer builds) or /proc/<pid>/status then
   work for the first N processes of a run. */
inline constexpr int kLinkedProcessIds = 4096;

/* Mounts the procfs and the /proc tmpfs. Must run inside the run's process id namespace.
   Throws SimError. */
void mount_proc_tree(int rootFd, const std::vector<ProcEntry> &entries);

} // namespace tarnsim

#endif
