// Fuzz target: what the radio's tools and files hand the client side back: the link quality
// line of iwconfig and the record of the joined network.
#include "current_connection.h"
#include "link_quality.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (const auto quality = tarnwireless::wifi::ParseLinkQuality(text)) {
        const int percent = tarnwireless::wifi::QualityPercent(*quality);
        if (quality->maximum <= 0 && percent != 0) {
            __builtin_trap();
        }
    }
    std::istringstream in(text);
    TARN_WIRELESS_NETWORK network{};
    if (tarnwireless::wifi::ParseCurrentConnection(in, network) &&
        strnlen(network.szEssid, sizeof network.szEssid) >= sizeof network.szEssid) {
        __builtin_trap();
    }
    return 0;
}
