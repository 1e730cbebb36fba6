/* The settings keys of the access point records: one table serves reading and writing. */
#ifndef TARNWIRELESS_WIFI_AP_SETTINGS_KEYS_H
#define TARNWIRELESS_WIFI_AP_SETTINGS_KEYS_H

#include "tarnwireless/wifi_ap.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwireless::wifi {

/* One key bound to a number field or to a text field of the given size. */
struct KeyBinding {
    std::string key;
    int *number;
    char *text;
    std::size_t size;
};

/* The settings record with its defaults for the section. */
void ApConfDefaults(const char *section, TARN_WIRELESS_AP_CONF &conf);
/* Every key but "enable", "unblock" and the security blocks. */
std::vector<KeyBinding> PlainKeys(TARN_WIRELESS_AP_CONF &conf);
/* The keys of a security block by its encryption, with the key prefix of its network;
 * empty for an open network or an unknown encryption. */
std::vector<KeyBinding> SecurityKeys(TARN_WIRELESS_AP_SECURITY &security, int encryption,
                                     const char *prefix);
/* The defaults of a security block's numbers before its keys are read. */
void SecurityDefaults(TARN_WIRELESS_AP_SECURITY &security, int encryption);

} // namespace tarnwireless::wifi

#endif
