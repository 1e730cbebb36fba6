// TARNWirelessAPEnable: builds the access point's files and has the start script run it.
#include "tarnwireless/wifi_ap.h"

#include "ap_marker.h"
#include "ap_prepare.h"
#include "interface_state.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kReadyTries = 5;

/* Lines "iwlist IF active_channel" prints: -1 when it cannot be run or read. */
int ActiveChannelLines(const std::string &command) {
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "re"), pclose);
    int lines = -1;
    if (!pipe || std::fscanf(pipe.get(), "%d", &lines) != 1) {
        return -1;
    }
    return lines;
}

/* Waits until the radio offers channels; false when it never does. */
bool WaitForRadio(const std::string &interface) {
    // The interface name is checked before it reaches this fixed command line.
    const std::string command = "iwlist " + interface + " active_channel|wc -l";
    for (int attempt = 0; attempt < kReadyTries; ++attempt) {
        const int lines = ActiveChannelLines(command);
        if (lines < 0) {
            TLIBC_LOG_ERR("Failed to execute [%s]", command.c_str());
            return false;
        }
        if (lines > 0) {
            return true;
        }
        TLIBC_LOG_ERR("Wait for wireless interface '%s' ready (%d)", interface.c_str(), attempt);
        sleep(1);
    }
    return false;
}

} // namespace

extern "C" int TARNWirelessAPEnable(void) {
    const tarnwireless::wifi::ApStartMarker marker;
    if (!marker.Owned()) {
        TLIBC_LOG_ERR("Another ap construction is going");
        return 0;
    }
    const std::string interface = TARNWirelessAPInterfaceGet();
    std::string bridge;
    if (!tarnwireless::wifi::IsInterfaceName(interface) ||
        !tarnwireless::wifi::PrepareAccessPoint(interface, bridge)) {
        TLIBC_LOG_ERR("Failed to enable AP.");
        return 0;
    }
    if (!WaitForRadio(interface)) {
        TLIBC_LOG_ERR("There is no wireless interface available");
        return 0;
    }
    if (TLIBCExec("/etc/rc.network", "restart", interface.c_str(), bridge.c_str(), nullptr) != 0) {
        TLIBC_LOG_ERR("Failed to restart /etc/rc.network");
        return 0;
    }
    return 1;
}
