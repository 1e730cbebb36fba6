// TARNWirelessHostAPConfDefault: the radio and guest network settings of a new access point.
#include "tarnwireless/wifi_ap.h"

#include <cstring>

extern "C" void TARNWirelessHostAPConfDefault(TARN_HOSTAP_CONF *pConf) {
    if (pConf == nullptr) {
        return;
    }
    // Zeroing first leaves every field not set below at 0 and every copied string terminated.
    std::memset(pConf, 0, sizeof *pConf);
    std::strcpy(pConf->szSsid, "Tarnovel");
    std::strcpy(pConf->szBridge, "lbr0");
    pConf->hwMode = TARN_AP_HW_G;
    pConf->ieee80211n = 1;
    pConf->channelWidth = 3;
    pConf->maxStations = 256;
    pConf->wmm = 1;
    std::strcpy(pConf->szGuestSsid, "CoreboxGuest");
    pConf->guestMaxStations = 256;
    pConf->apIsolate = 1;
}

// Returns the fixed interface-name constant; nothing is probed at run time.
extern "C" const char *TARNWirelessAPInterfaceGet(void) {
    return TARN_WIRELESS_AP_IF;
}
