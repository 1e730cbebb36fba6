// TARNWirelessAutoConnect: joins the most recently used saved network that is in range.
#include "tarnwireless/wifi_net.h"

#include "tarnsdk/error.h"
#include "tarnwireless/wifi_list.h"

#include <cstddef>
#include <cstdlib>

namespace {

/* The saved networks, freed on every exit. */
struct SavedList {
    // The head starts pointing at itself, so an empty list is valid and the destructor's loop ends
    // at once when the enumeration links nothing in.
    SavedList() { head.next = head.prev = &head; }
    SavedList(const SavedList &) = delete;
    SavedList &operator=(const SavedList &) = delete;
    ~SavedList() {
        // Each link sits inside a record allocated by the enumeration; the next link is read
        // before the whole record is freed.
        for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
            TARN_WIRELESS_LINKS *next = links->next;
            std::free(tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(links));
            links = next;
        }
    }
    TARN_WIRELESS_LINKS head;
};

/* Looks the saved network up in range and joins it when that makes sense: true once joined. */
bool TryJoin(TARN_WIRELESS_CONF &saved, bool &retrySpent) {
    for (;;) {
        TARN_WIRELESS_NETWORK scanned{};
        if (TARNWirelessNetworkGet(saved.network.bssid, 1, &scanned) == 1) {
            // The scanned record would overwrite the saved list pointers, so they are kept and put
            // back.
            const TARN_WIRELESS_LINKS links = saved.network.links;
            saved.network = scanned;
            saved.network.links = links;
            break;
        }
        if (saved.network.auth == 0 || saved.network.encrypt == 0) {
            return false;
        }
        if (saved.network.protocol != 0 || retrySpent) {
            break;
        }
        retrySpent = true;
    }
    return TARNWirelessNetworkConnect(&saved) == 0;
}

// Logs the reason, drops any connection and returns -1.
int GiveUp(const char *reason) {
    TLIBC_LOG_ERR("%s", reason);
    TARNWirelessNetworkDisconnect();
    return -1;
}

} // namespace

extern "C" int TARNWirelessAutoConnect(void) {
    const int status = TARNWirelessConnStatusGet();
    // An existing association or ad-hoc link is dropped, and the call fails.
    if (status == TARN_WIRELESS_ASSOCIATED || status == TARN_WIRELESS_ADHOC) {
        TLIBC_LOG_ERR("Connection exists");
        TARNWirelessNetworkDisconnect();
        return -1;
    }
    SavedList saved;
    const TARN_WIRELESS_CONF *joined = nullptr;
    // When the enumeration fails, joined stays null, so the call ends in GiveUp below.
    if (TARNWirelessConfEnumByAtime(&saved.head) != 0) {
        TLIBC_LOG_ERR("Failed to enumerate wireless network configurations");
    } else {
        bool retrySpent = false;
        // The first record in list order that joins wins; the loop stops as soon as joined is set.
        for (TARN_WIRELESS_LINKS *links = saved.head.next; links != &saved.head && !joined;
             links = links->next) {
            if (TryJoin(*tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(links), retrySpent)) {
                joined = tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(links);
            }
        }
    }
    if (joined == nullptr) {
        return GiveUp("Failed to connect any access point");
    }
    // If the interface cannot be configured, GiveUp disconnects the network that was just joined.
    if (TARNWirelessIfconfigSet(TARNWirelessInterfaceGet(), *joined) != 0) {
        return GiveUp("Failed to set interface configuration");
    }
    return 0;
}
