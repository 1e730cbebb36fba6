// Fuzz target: the scanner's table of networks, as the scanner or a broken radio prints it.
#include "scan_table.h"
#include "tarnwireless/wifi_list.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::istringstream table(std::string(reinterpret_cast<const char *>(data), size));
    // The head points at itself, so ReadScanTable starts from an empty circular list.
    TARN_WIRELESS_LINKS list{&list, &list};
    const int added = tarnwireless::wifi::ReadScanTable(table, list);
    int counted = 0;
    for (TARN_WIRELESS_LINKS *links = list.next; links != &list; links = links->next) {
        const TARN_WIRELESS_NETWORK *network =
            tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(links);
        // Every name must end within its field.
        if (strnlen(network->szEssid, sizeof network->szEssid) >= sizeof network->szEssid) {
            __builtin_trap();
        }
        ++counted;
    }
    // A negative result skips the count check; otherwise the number of records linked must equal
    // the number reported.
    if (added >= 0 && counted != added) {
        __builtin_trap();
    }
    // The list is freed whatever the parse returned.
    tarnwireless::wifi::FreeNetworkList(list);
    return 0;
}
