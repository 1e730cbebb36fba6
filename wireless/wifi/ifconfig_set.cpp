// TARNWirelessIfconfigSet: the saved address settings on the interface.
#include "tarnwireless/wifi_net.h"

#include "client_network.h"
#include "fixed_text.h"

#include "tarnsdk/error.h"

#include <cstdio>
#include <cstring>
#include <string>

// Returns 0 on success, and -1 on an empty or null name or when applying the settings fails. The
// settings start zeroed and are always marked to come up at boot.
extern "C" int TARNWirelessIfconfigSet(const char *szIf, TARN_WIRELESS_CONF conf) {
    if (szIf == nullptr || szIf[0] == '\0') {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    TARN_NET_IF_CONF settings{};
    settings.blOnBoot = 1;
    // snprintf cuts a name that is too long for the field and always terminates it.
    std::snprintf(settings.szIfName, sizeof settings.szIfName, "%s", szIf);
    // Any address other than exactly "DHCP" is taken as static, and the address and mask are each
    // cut to 19 characters.
    if (tarnwireless::wifi::FieldText(conf.szAddress) != "DHCP") {
        settings.blStatic = 1;
        std::snprintf(settings.szAddr, sizeof settings.szAddr, "%.19s", conf.szAddress);
        std::snprintf(settings.szMask, sizeof settings.szMask, "%.19s", conf.szNetmask);
    } else if (!tarnwireless::wifi::DhcpProbe(settings)) {
        TLIBC_LOG_ERR("Failed to get IP from DHCP");
    }
    if (!tarnwireless::wifi::ApplyInterfaceConf(settings)) {
        TLIBC_LOG_ERR("Failed to set network interface");
        return -1;
    }
    return 0;
}
