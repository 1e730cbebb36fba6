/* hibernation: asks the status daemon whether the disks are in hibernation. */
#include <cstdio>

#include "commands.h"
#include "hwctrl/vexad_connector.h"
#include "tarnsdk/error.h"

namespace hwtool {

int hibernation_command(const Args &args) {
    if (!args.empty()) {
        return fail("hibernation takes no arguments");
    }
    int status = DISK_UNKNOWN;
    if (TARNVexadStatusGet(TYPE_DISK_HIBERNATION, &status) != 0) {
        char text[80];
        std::snprintf(text, sizeof(text), "the status daemon did not answer (error 0x%04X)",
                      TLIBCErrGet());
        return fail(text);
    }
    std::puts(status == DISK_IN_HIBERNATION ? "hibernation" : "awake");
    return 0;
}

} // namespace hwtool
