/* Where tarnsim finds the rest of the build it belongs to: its sibling programs (the appliance
   tools) and the project's shared libraries, located from its own executable. */
#ifndef TARNSIM_SELF_PATHS_H
#define TARNSIM_SELF_PATHS_H

#include <string>

namespace tarnsim {

struct SelfPaths {
    std::string binDir; /* directory of tarnsim, e.g. build/bin */
    std::string libDir; /* build/lib when it exists, else empty */
};

/* Throws SimError when /proc/self/exe cannot be read. */
SelfPaths locate_self();

} // namespace tarnsim

#endif
