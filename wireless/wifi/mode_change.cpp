// TARNWirelessModeChange: hands the adapter to access point or client use.
#include "tarnwireless/wifi_net.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

constexpr const char *kHotplugScript = "/usr/tarn/hotplug/usb.wireless.function";

} // namespace

// Mode 0 asks the hotplug script for access point use and mode 1 for client use. Returns 1 only
// when TLIBCExec gives 0; a failed script or any other mode gives 0.
extern "C" int TARNWirelessModeChange(int mode) {
    switch (mode) {
    case 0:
        if (TLIBCExec(kHotplugScript, "change-mode", "ap", nullptr, nullptr) != 0) {
            TLIBC_LOG_ERR("Failed to change to wireless AP mode.");
            return 0;
        }
        return 1;
    case 1:
        if (TLIBCExec(kHotplugScript, "change-mode", "client", nullptr, nullptr) != 0) {
            TLIBC_LOG_ERR("Failed to change to wireless client mode.");
            return 0;
        }
        return 1;
    default:
        TLIBC_LOG_ERR("Wrong Wireless Mode.");
        return 0;
    }
}
