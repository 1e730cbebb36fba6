// TARNWirelessNetworkConnect: joins a saved network, one connection construction at a time.
#include "tarnwireless/wifi_net.h"

#include "client_files.h"
#include "client_network.h"
#include "owned_marker.h"
#include "supplicant_join.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <string>

namespace {

/* "/etc/tarninfo.conf" names the wireless interface as the media service's network. */
bool MediaServiceOnWireless(const std::string &interface) {
    // Both keys must match: the media service must be enabled and its network must be this
    // interface.
    constexpr const char *kSettings = "/etc/tarninfo.conf";
    return TLIBCFileCheckKeyValue(kSettings, "runmediaservice", "yes", 0) == 1 &&
           TLIBCFileCheckKeyValue(kSettings, "network_mediaservice", interface.c_str(), 0) == 1;
}

} // namespace

// Returns -1 when there is no adapter, when another construction holds the marker, or when the
// join fails. Otherwise it returns 0, including when TARNWirelessCheckBlock does not give 1.
extern "C" int TARNWirelessNetworkConnect(const TARN_WIRELESS_CONF *pConf) {
    if (TARNWirelessAdapterNum() <= 0) {
        TLIBC_LOG_ERR("There is no wireless USB adapter plugged");
        return -1;
    }
    if (TARNWirelessCheckBlock() != 1) {
        return 0;
    }
    const tarnwireless::wifi::OwnedMarker marker(tarnwireless::wifi::kConnectingMarker);
    // A second caller that cannot own the marker gives up at once instead of waiting.
    if (!marker.Owned()) {
        TLIBC_LOG_ERR("Another connection construction is going");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    // A null pConf is reported as a failed connection, and only after the marker has been taken.
    if (pConf == nullptr || tarnwireless::wifi::JoinNetwork(interface, *pConf) != 0) {
        TLIBC_LOG_ERR("Failed to connect network.");
        return -1;
    }
    if (MediaServiceOnWireless(interface)) {
        tarnwireless::wifi::RestartMediaService();
    }
    // After a successful join, the resolver file is copied to the backup. A failed copy is only
    // logged, and the function still returns 0.
    if (TLIBCFileExist(tarnwireless::wifi::kResolvConf) == 1 &&
        TLIBCExec("/bin/cp", tarnwireless::wifi::kResolvConf, tarnwireless::wifi::kResolvBackup,
                  nullptr, nullptr) < 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'",
                      "/bin/cp /etc/resolv.conf /etc/resolv.conf.wireless.bak");
    }
    return 0;
}
