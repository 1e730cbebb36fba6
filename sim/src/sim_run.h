/* One run of a command in the emulated appliance, from the host side. */
#ifndef TARNSIM_SIM_RUN_H
#define TARNSIM_SIM_RUN_H

#include "options.h"

#include <span>

namespace tarnsim {

/* Prepares the root, captures /dev/log, attaches the images, runs the appliance and cleans up.
   Answers the command's exit status; throws SimError when the appliance cannot be set up (the
   command has not run then). processArgs is tarnsim's own argv (already parsed into options). */
int run_sim(const SimOptions &options, std::span<char *> processArgs);

} // namespace tarnsim

#endif
