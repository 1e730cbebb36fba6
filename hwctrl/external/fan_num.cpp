/* Number of fans of the model, from its capabilities. */
#include "hwctrl/fan_adt.h"

#include "adt_xml_values.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"

namespace {

// The model defaults file. Its fan_num key gives the fan count.
constexpr const char *kModelDefaults = "/etc.defaults/tarninfo.conf";
constexpr long kMaxFans = 16;

} // namespace

extern "C" int TARNFanNumGet(void) {
    char value[16] = {};
    int length = TLIBCFileGetKeyValue(kModelDefaults, "fan_num", value, sizeof(value), 0);
    if (length < 0) {
        return -1;
    }
    if (length == 0) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // Only counts from 1 to 16 are accepted. For example "0", "20" or "two" returns -1 with
    // TLIBC_ERR_FORMAT.
    std::optional<long> fans = hwctrl::attribute_number(value, 1, kMaxFans);
    if (!fans) {
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return -1;
    }
    return static_cast<int>(*fans);
}
