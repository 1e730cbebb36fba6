// The one piece of the appliance test support that needs GoogleTest.
#include "sim_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tarnsim {

void require_root() {
    if (::geteuid() != 0) {
        GTEST_SKIP()
            << "needs root: the emulated appliance uses namespaces, chroot and loop devices";
    }
}

} // namespace tarnsim
