// The public names the library calls, leading to its own operations.
#include "tarnwireless/wifi_net.h"

extern "C" const char *TARNWirelessInterfaceGet(void) {
    return TARNWirelessInterfaceGet_core();
}

extern "C" int TARNWirelessIsSupported(void) {
    return TARNWirelessIsSupported_core();
}

extern "C" int TARNWirelessNetworkDisconnect(void) {
    return TARNWirelessNetworkDisconnect_core();
}
