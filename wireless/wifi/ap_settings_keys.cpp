/*
 * Binds each settings key to a field of a TARN_WIRELESS_AP_CONF, so reading and writing walk one
 * list and cannot disagree. A number binding carries an int pointer, and a text binding carries a
 * buffer and its size; which pointer is non-null tells the kind. The bindings point into the
 * record passed in, so that record must outlive the returned vector. ApConfDefaults fills the
 * record before reading. SecurityDefaults and SecurityKeys must come after "encryption" is read,
 * since the security keys depend on it.
 */
#include "ap_settings_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tarnwireless::wifi {

namespace {

// One flag per hour of the week: 7 × 24 = 168.
constexpr int kSchedHours = 168;

// The size comes from the array type, so a text binding always matches its field.
template <std::size_t N> KeyBinding Text(const char *key, char (&field)[N]) {
    return KeyBinding{key, nullptr, field, N};
}

// A null text pointer and size 0 mark this as a number binding.
KeyBinding Number(const std::string &key, int &field) {
    return KeyBinding{key, &field, nullptr, 0};
}

// Turns every hour on: 168 '1' characters and a terminating NUL, so the field needs at least 169
// bytes.
void AllHours(char *sched) {
    std::memset(sched, '1', kSchedHours);
    sched[kSchedHours] = '\0';
}

} // namespace

// The record is cleared, then given its defaults. The hours, unblock and guest flags set after
// TARNWirelessHostAPConfDefault lie outside radio, so that call cannot overwrite them.
void ApConfDefaults(const char *section, TARN_WIRELESS_AP_CONF &conf) {
    std::memset(&conf, 0, sizeof conf);
    conf.txPower = 10;
    std::snprintf(conf.szSectionName, sizeof conf.szSectionName, "%s", section);
    TARNWirelessHostAPConfDefault(&conf.radio);
    conf.unblock = 1;
    AllHours(conf.szWifiSched);
    AllHours(conf.szGuestSched);
    conf.guestLanBlock = 1;
    conf.guestAllowHttp = 1;
}

// The list order is the order keys are read and written. "encryption" and "guest_net_encryption"
// are filled here, and the security tables below are chosen from them.
std::vector<KeyBinding> PlainKeys(TARN_WIRELESS_AP_CONF &conf) {
    TARN_HOSTAP_CONF &radio = conf.radio;
    return {
        Number("txpower", conf.txPower),
        Text("ssid", radio.szSsid),
        Text("bridge", radio.szBridge),
        Number("ignore_broadcast_ssid", radio.ignoreBroadcastSsid),
        Number("hw_mode", radio.hwMode),
        Number("ieee80211n", radio.ieee80211n),
        Number("ieee80211n_wireless_width", radio.channelWidth),
        Number("channel", radio.channel),
        Number("max_num_sta", radio.maxStations),
        Number("wmm_enabled", radio.wmm),
        Number("encryption", radio.encryption),
        Number("guest_net_enable", radio.guestEnable),
        Text("guest_net_ssid", radio.szGuestSsid),
        Number("guest_net_ignore_broadcast_ssid", radio.guestIgnoreBroadcastSsid),
        Number("guest_net_max_num_sta", radio.guestMaxStations),
        Number("ap_isolate", radio.apIsolate),
        Number("guest_net_encryption", radio.guestEncryption),
        Text("wifi_sched", conf.szWifiSched),
        Number("wifi_sched_enabled", conf.wifiSchedEnabled),
        Text("guest_net_sched", conf.szGuestSched),
        Number("guest_net_sched_enable", conf.guestSchedEnabled),
        Number("guest_net_lan_block", conf.guestLanBlock),
        Number("guest_net_access_ds", conf.guestAccessDs),
        Number("guest_net_internet_block", conf.guestInternetBlock),
        Number("guest_net_allow_http", conf.guestAllowHttp),
    };
}

// The prefix is "" for the main network and "guest_net_" for the guest one, giving keys such as
// "guest_net_wpa_passphrase". WEP binds only key 0; an open network or unknown value binds
// nothing.
std::vector<KeyBinding> SecurityKeys(TARN_WIRELESS_AP_SECURITY &security, int encryption,
                                     const char *prefix) {
    const std::string p = prefix;
    switch (encryption) {
    case TARN_AP_ENC_WEP:
        return {KeyBinding{p + "wep_key0", nullptr, security.wep.szKey, sizeof security.wep.szKey}};
    case TARN_AP_ENC_WPA_PSK:
        return {Number(p + "wpa", security.psk.wpa),
                KeyBinding{p + "wpa_passphrase", nullptr, security.psk.szPassphrase,
                           sizeof security.psk.szPassphrase},
                Number(p + "wpa_encrypt_type", security.psk.cipher)};
    case TARN_AP_ENC_WPA_EAP:
        return {Number(p + "wpa", security.eap.wpa),
                Number(p + "wpa_encrypt_type", security.eap.cipher),
                KeyBinding{p + "auth_server_addr", nullptr, security.eap.szServerAddr,
                           sizeof security.eap.szServerAddr},
                Number(p + "auth_server_port", security.eap.serverPort),
                KeyBinding{p + "auth_server_shared_secret", nullptr, security.eap.szSharedSecret,
                           sizeof security.eap.szSharedSecret}};
    default:
        return {};
    }
}

// Only the numbers get defaults; WEP and open blocks are left as they are. 1812 is the standard
// RADIUS authentication port.
void SecurityDefaults(TARN_WIRELESS_AP_SECURITY &security, int encryption) {
    if (encryption == TARN_AP_ENC_WPA_PSK) {
        security.psk.wpa = 2;
        security.psk.cipher = 2;
    } else if (encryption == TARN_AP_ENC_WPA_EAP) {
        security.eap.wpa = 2;
        security.eap.cipher = 2;
        security.eap.serverPort = 1812;
    }
}

} // namespace tarnwireless::wifi
