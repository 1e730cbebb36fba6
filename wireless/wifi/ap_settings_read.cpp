// TARNWirelessGetAPConfig: the access point settings of one adapter model.
#include "tarnwireless/wifi_ap.h"

#include "ap_settings_keys.h"
#include "section_hash.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using tarnwireless::wifi::KeyBinding;

/* A decimal number that fits an int; anything else keeps the field as it is. */
void ReadNumber(const char *text, int &field) {
    // errno is cleared so an ERANGE can only come from this call. Example: "12" stores 12, while
    // "12x", "" or "99999999999" keep the field.
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX) {
        field = static_cast<int>(value);
    }
}

// Keys missing from the section keep their current, default values. snprintf cuts longer text
// values to size - 1 characters.
void ReadKeys(const TLIBSZHASH *hash, const std::vector<KeyBinding> &keys) {
    for (const KeyBinding &binding : keys) {
        const char *value = TLIBCSzHashGetValue(hash, binding.key.c_str());
        if (value == nullptr) {
            continue;
        }
        if (binding.number != nullptr) {
            ReadNumber(value, *binding.number);
        } else {
            std::snprintf(binding.text, binding.size, "%s", value);
        }
    }
}

} // namespace

extern "C" int TARNWirelessGetAPConfig(const char *szSection, TARN_WIRELESS_AP_CONF *pConf) {
    if (szSection == nullptr || pConf == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    // The function works on a local copy and publishes the defaults at once, so every early return
    // below still leaves pConf filled.
    TARN_WIRELESS_AP_CONF conf;
    tarnwireless::wifi::ApConfDefaults(szSection, conf);
    *pConf = conf;
    if (TLIBCFileExist(TARN_WIRELESS_AP_CONF_FILE) != 1) {
        return 0;
    }
    PTLIBSZHASH pHash = TLIBCSzHashAlloc(1024);
    if (pHash == nullptr) {
        return -1;
    }
    // The hash is passed by address, so the owner takes whatever pointer the call leaves behind.
    const int entries = TLIBCFileGetSection(TARN_WIRELESS_AP_CONF_FILE, szSection, &pHash);
    const tarnsdk::SzHashOwner hash(pHash);
    if (entries <= 0) {
        return entries < 0 ? -1 : 0;
    }
    const char *enable = TLIBCSzHashGetValue(hash.get(), "enable");
    // A missing "enable" means off; a missing "unblock" means on.
    conf.enable = enable != nullptr && std::strcmp(enable, "yes") == 0 ? 1 : 0;
    const char *unblock = TLIBCSzHashGetValue(hash.get(), "unblock");
    conf.unblock = unblock == nullptr || std::strcmp(unblock, "yes") == 0 ? 1 : 0;
    ReadKeys(hash.get(), tarnwireless::wifi::PlainKeys(conf));

    TARN_HOSTAP_CONF &radio = conf.radio;
    // Runs after PlainKeys, so the encryption used is the one read from the file.
    tarnwireless::wifi::SecurityDefaults(radio.security, radio.encryption);
    ReadKeys(hash.get(), tarnwireless::wifi::SecurityKeys(radio.security, radio.encryption, ""));
    // A guest EAP setting is logged, and the guest security block is left without defaults or
    // values; the entry count is still returned.
    if (radio.guestEncryption == TARN_AP_ENC_WPA_EAP) {
        TLIBC_LOG_ERR("Guest Network does not have EAP encryption");
    } else {
        tarnwireless::wifi::SecurityDefaults(radio.guestSecurity, radio.guestEncryption);
        ReadKeys(hash.get(), tarnwireless::wifi::SecurityKeys(radio.guestSecurity,
                                                              radio.guestEncryption, "guest_net_"));
    }
    *pConf = conf;
    // The number of entries in the section, always positive here.
    return entries;
}
