/* The records of the Wi-Fi lists (networks as scanned, saved networks) are chained through their
 * `links` member; these give back the record of a list entry. */
#ifndef TARNWIRELESS_WIFI_LIST_H
#define TARNWIRELESS_WIFI_LIST_H

#include <cstddef>

#include "tarnwireless/wifi_net.h"

namespace tarnwireless::wifi {

template <typename Record> Record *RecordOf(TARN_WIRELESS_LINKS *links) {
    // The links sit inside the record, so the record's own alignment holds for the address.
    void *record = reinterpret_cast<char *>(links) - offsetof(Record, links);
    return static_cast<Record *>(record);
}

template <typename Record> const Record *RecordOf(const TARN_WIRELESS_LINKS *links) {
    const void *record = reinterpret_cast<const char *>(links) - offsetof(Record, links);
    return static_cast<const Record *>(record);
}

} // namespace tarnwireless::wifi

#endif
