/* diskconfig: applies the model's disk rules to every disk present. */
#include <cstdio>

#include "commands.h"
#include "hwctrl/disk_config.h"
#include "tarnsdk/error.h"

namespace hwtool {

int diskconfig_command(const Args &args) {
    if (!args.empty()) {
        return fail("diskconfig takes no arguments");
    }
    TLIBCErrSet(0);
    int result = TARNDiskConfigAll();
    std::printf("result=%d error=0x%04X\n", result, TLIBCErrGet());
    return result == 0 ? 0 : 1;
}

} // namespace hwtool
