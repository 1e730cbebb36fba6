/* Process 1 of the appliance: builds the mounts of the run in a private mount namespace, runs
   the command, ends whatever it left running and hands the volumes back. */
#ifndef TARNSIM_APPLIANCE_INIT_H
#define TARNSIM_APPLIANCE_INIT_H

#include "options.h"
#include "root_dir.h"
#include "self_paths.h"

#include <span>
#include <string>
#include <vector>

namespace tarnsim {

struct AppliancePlan {
    const SimOptions &options;
    const SelfPaths &self;
    const RootDir &root;
    std::vector<std::string> loopDevices; /* host node per image, in the order of the images */
    std::span<char *> processArgs;        /* tarnsim's argv, renamed to "init" in process 1 */
};

/* Runs in the first process of a new process id namespace (its process 1) and never returns:
   exits with the command's status (128 + signal when it died from a signal), or 125 when the
   appliance could not be set up. */
[[noreturn]] void run_appliance_init(const AppliancePlan &plan) noexcept;

} // namespace tarnsim

#endif
