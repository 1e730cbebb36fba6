// TARNWirelessIsSingle_core: whether the wireless network is the appliance's only connection.
#include "tarnwireless/wifi_net.h"

#include "client_network.h"

#include "tarnsdk/error.h"

#include <optional>

// Returns 1 only when the adapter is associated and no other interface is connected. Not being
// associated, a failed lookup and another live connection all give 0.
extern "C" int TARNWirelessIsSingle_core(void) {
    if (TARNWirelessConnStatusGet() != TARN_WIRELESS_ASSOCIATED) {
        return 0;
    }
    const std::optional<bool> other =
        tarnwireless::wifi::OtherInterfaceConnected(TARNWirelessInterfaceGet());
    if (!other) {
        TLIBC_LOG_ERR("Failed to get the number of network cards");
        return 0;
    }
    return *other ? 0 : 1;
}
