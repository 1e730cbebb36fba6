// TARNWirelessDefaultGatewayConfGet_core and TARNWirelessDefaultGatewaySet.
#include "tarnwireless/wifi_net.h"

#include "client_network.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/net.h"

#include <cstdio>
#include <string>

extern "C" int TARNWirelessDefaultGatewayConfGet_core(char *szBuf, int cbBuf) {
    if (szBuf == nullptr || cbBuf <= 0) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    // A DHCP interface takes its gateway from the lease file. A missing GATEWAY key leaves szBuf
    // untouched but still returns 0.
    if (tarnwireless::wifi::IsDhcpInterface(interface)) {
        const std::string info = tarnwireless::wifi::DhcpClientPath(interface, ".info");
        char gateway[64] = "";
        if (TLIBCFileGetKeyValue(info.c_str(), "GATEWAY", gateway, sizeof gateway, 0) > 0) {
            std::snprintf(szBuf, static_cast<std::size_t>(cbBuf), "%s", gateway);
        }
        return 0;
    }
    // Otherwise the gateway comes from the saved configuration of the current access point, looked
    // up by its address text.
    TARN_WIRELESS_STATUS status{};
    TARNWirelessStatusGet(&status);
    char bssid[18];
    TARNWirelessBssidStringGet(status.network.bssid, bssid, sizeof bssid);
    TARN_WIRELESS_CONF conf{};
    if (TARNWirelessConfGet(bssid, &conf) != 0) {
        TLIBC_LOG_ERR("Failed to get configuration of %s", bssid);
        return -1;
    }
    std::snprintf(szBuf, static_cast<std::size_t>(cbBuf), "%s", conf.szGateway);
    return 0;
}

extern "C" int TARNWirelessDefaultGatewaySet(const char *szGateway) {
    unsigned long parts[4];
    // Only a dotted address reaches the route command: no option, no host name.
    if (szGateway == nullptr || szGateway[0] == '\0' || TARNNetSepIp(szGateway, parts) != 4) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    // The arguments go as a vector with no shell, so the gateway text stays a single argument.
    const char *const argv[] = {"route", "add", "default",         "gw",   szGateway, "metric",
                                "0",     "dev", interface.c_str(), nullptr};
    // Only a negative result counts as failure.
    if (TLIBCExecv("/sbin/route", argv, 1) < 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'", "/sbin/route");
        return -1;
    }
    return 0;
}
