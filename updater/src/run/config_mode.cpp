// Configuration mode: the settings migration run by the boot scripts at each boot event.
#include "libconfigupdate.h"
#include "modes.h"

namespace {

constexpr int kExitFailure = 255; // the program's result -1

} // namespace

int UPDTRunConfigMode(const UpdtOptions &options) {
    CONFIG_UPDATE_INFO info{};
    if (ConfigUpdatePrepare(options.szVersionFile, options.szEvent, &info) != 0) {
        return kExitFailure;
    }
    // Both tables run whatever the first one reported.
    const bool upgraded = ConfigUpdateRun(info.buildNumber, info.event, gUpgradeSteps) == 0;
    const bool checked = ConfigUpdateRun(info.buildNumber, info.event, gBootCheckSteps) == 0;
    return upgraded && checked ? 0 : kExitFailure;
}
