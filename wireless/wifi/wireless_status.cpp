// TARNWirelessStatusGet and TARNWirelessAdhocNetworkGet: what the radio is joined to.
#include "tarnwireless/wifi_net.h"

#include "client_files.h"
#include "current_connection.h"
#include "interface_state.h"
#include "link_quality.h"

#include "tarnsdk/error.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using tarnwireless::wifi::IwconfigQualityLine;
using tarnwireless::wifi::ParseLinkQuality;

// Ad hoc quality when the iwconfig line exists but cannot be parsed.
constexpr int kAdhocDefaultQuality = 70;

int InfoInt(int type) {
    // Reads the first sizeof(int) bytes of the 36-byte record with memcpy, so alignment does not
    // matter. On failure it returns 0.
    char info[36];
    int value = 0;
    if (TARNWirelessCurInfoGet(type, info) == 0) {
        std::memcpy(&value, info, sizeof value);
    }
    return value;
}

/* The five lines of the joined network; false unless all are there. */
bool ReadCurrentConnection(TARN_WIRELESS_NETWORK &network) {
    std::ifstream in(tarnwireless::wifi::kCurrentConnection);
    return tarnwireless::wifi::ParseCurrentConnection(in, network);
}

void ReadAssociatedQuality(const std::string &interface, TARN_WIRELESS_NETWORK &network) {
    const auto line = IwconfigQualityLine(interface);
    const auto quality = line ? ParseLinkQuality(*line) : std::nullopt;
    // A missing line, an unparsed line or a negative maximum leaves quality as the caller set it,
    // which is 0 after the reset in TARNWirelessStatusGet.
    if (!quality || quality->maximum < 0) {
        TLIBC_LOG_ERR("Failed to get signal infomation");
        return;
    }
    network.quality = tarnwireless::wifi::QualityPercent(*quality);
}

} // namespace

extern "C" int TARNWirelessAdhocNetworkGet(TARN_WIRELESS_NETWORK *pNetwork) {
    if (pNetwork == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    *pNetwork = TARN_WIRELESS_NETWORK{};
    const std::string interface = TARNWirelessInterfaceGet();
    pNetwork->opmode = TARNWirelessOpmodeGet();
    // Ad hoc details are read only when the opmode is 1 ("Ad-Hoc").
    if (pNetwork->opmode != 1) {
        TLIBC_LOG_ERR("%s is not Ad-Hoc mode.", interface.c_str());
        return -1;
    }
    char info[36];
    if (TARNWirelessCurInfoGet(0, info) == 0) {
        // "%.32s" copies at most 32 characters, and snprintf terminates szEssid even if info holds
        // no terminator.
        std::snprintf(pNetwork->szEssid, sizeof pNetwork->szEssid, "%.32s", info);
    }
    pNetwork->protocol = InfoInt(1);
    pNetwork->auth = InfoInt(2);
    // Auth 2 (SHARED) implies encrypt 2 (WEP); any other auth gives 1 (none).
    pNetwork->encrypt = pNetwork->auth == 2 ? 2 : 1;
    const auto line = IwconfigQualityLine(interface);
    const auto quality = line ? ParseLinkQuality(*line) : std::nullopt;
    // No iwconfig line gives 0, an unparsed line gives 70, and otherwise the raw value is used,
    // without the percentage conversion of the associated path.
    pNetwork->quality = !line ? 0 : quality ? quality->value : kAdhocDefaultQuality;
    return 0;
}

extern "C" TARN_WIRELESS_STATUS *TARNWirelessStatusGet(TARN_WIRELESS_STATUS *pStatus) {
    if (pStatus == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return pStatus;
    }
    *pStatus = TARN_WIRELESS_STATUS{};
    if (TARNWirelessIsSupported() == 0) {
        pStatus->status = TARN_WIRELESS_NOT_SUPPORTED;
        return pStatus;
    }
    // Info record 4 holds the status; records 0, 1 and 2 give the ESSID, protocol and auth to the
    // ad hoc path.
    pStatus->status = InfoInt(4);
    if (pStatus->status == TARN_WIRELESS_ASSOCIATED) {
        // If the connection file cannot be read, the status stays "associated" while the network
        // is left zeroed.
        if (!ReadCurrentConnection(pStatus->network)) {
            TLIBC_LOG_ERR("Failed to get wireless network info");
            return pStatus;
        }
        ReadAssociatedQuality(TARNWirelessInterfaceGet(), pStatus->network);
    } else if (pStatus->status == TARN_WIRELESS_ADHOC &&
               TARNWirelessAdhocNetworkGet(&pStatus->network) != 0) {
        // On ad hoc failure the status is kept as is, and the network holds whatever
        // TARNWirelessAdhocNetworkGet filled before it failed.
        TLIBC_LOG_ERR("Failed to get adhoc network info");
    }
    return pStatus;
}
