// TARNWirelessAPIsConnecting and TARNWirelessTestAPMode.
#include "ap_marker.h"

#include "tarnwireless/wifi_ap.h"

// 1 while the access point start marker, held by TARNWirelessAPEnable, exists.
extern "C" int TARNWirelessAPIsConnecting(void) {
    return tarnwireless::wifi::MarkerExists(tarnwireless::wifi::kApConnectingMarker) ? 1 : 0;
}

extern "C" int TARNWirelessTestAPMode(void) {
    return TARNWirelessAPIsConnecting();
}
