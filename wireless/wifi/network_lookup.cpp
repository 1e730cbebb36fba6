// TARNWirelessNetworkGet: one network in range, by access point address or by name.
#include "tarnwireless/wifi_net.h"

#include "scan_table.h"

#include "tarnsdk/error.h"
#include "tarnwireless/wifi_list.h"

#include <cstddef>
#include <cstring>

namespace {

// Type 1 compares the whole bssid field byte by byte, and type 0 compares the names as terminated
// strings. Any other type matches the first network in the list.
bool Matches(const TARN_WIRELESS_NETWORK &network, const void *pKey, int matchType) {
    switch (matchType) {
    case 1:
        return std::memcmp(network.bssid, pKey, sizeof network.bssid) == 0;
    case 0:
        return std::strcmp(network.szEssid, static_cast<const char *>(pKey)) == 0;
    default:
        return true;
    }
}

/* Frees the scan list on every exit. */
struct ScanList {
    // An empty list is a head that points at itself both ways, which is the form the scan fills
    // in.
    ScanList() { head.next = head.prev = &head; }
    ScanList(const ScanList &) = delete;
    ScanList &operator=(const ScanList &) = delete;
    // The list is freed on every return, including after a match has been copied out.
    ~ScanList() { tarnwireless::wifi::FreeNetworkList(head); }
    TARN_WIRELESS_LINKS head;
};

} // namespace

extern "C" int TARNWirelessNetworkGet(const void *pKey, int matchType,
                                      TARN_WIRELESS_NETWORK *pNetwork) {
    if (pKey == nullptr || pNetwork == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    ScanList list;
    // A scan in mode 0 comes first, and mode 1 is tried only when that succeeds with an empty
    // list.
    int result = TARNWirelessNetworkScan(0, &list.head);
    if (result == 0 && list.head.next == &list.head) {
        result = TARNWirelessNetworkScan(1, &list.head);
    }
    if (result != 0) {
        TLIBC_LOG_ERR("Failed to scan wireless networks");
        return -1;
    }
    for (TARN_WIRELESS_LINKS *links = list.head.next; links != &list.head; links = links->next) {
        const TARN_WIRELESS_NETWORK *network =
            tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(links);
        if (Matches(*network, pKey, matchType)) {
            // Keeps the caller's own links, so copying the record does not splice pNetwork into
            // the scan list that is freed on return.
            const TARN_WIRELESS_LINKS kept = pNetwork->links;
            *pNetwork = *network;
            pNetwork->links = kept;
            return 1;
        }
    }
    // Returns 1 on a match, 0 when nothing matches, and -1 on bad arguments or a failed scan.
    return 0;
}
