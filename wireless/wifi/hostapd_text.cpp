/*
 * Builds the hostapd configuration texts of the main and guest networks from a TARN_HOSTAP_CONF as
 * "key=value" lines. Both public builders feed a ConfText, which remembers whether any value
 * carried a line break and then yields the whole text or nothing. The main builder works out an
 * effective hardware mode once and hands it to both the HT writer and the hw_mode writer. Security
 * lines follow the encryption kind, and the main and guest networks share the WEP and WPA-PSK
 * writers. Lines appear in the order of the Put calls, so call order is file order.
 */
#include "hostapd_text.h"

#include "fixed_text.h"

#include <initializer_list>

namespace tarnwireless::wifi {

namespace {

/* Lines "%s=%s\n" and "%s=%d\n", refusing values that would break the line. */
class ConfText {
  public:
    // A refused value is still appended, but ok_ stays false from then on, so Done yields nothing
    // for the whole text.
    void Put(const char *key, const std::string &value) {
        ok_ = ok_ && FitsOneLine(value);
        text_.append(key).append("=").append(value).append("\n");
    }
    // Integers go through std::to_string with no range check, so -1 is written as "-1".
    void Put(const char *key, int value) { Put(key, std::to_string(value)); }
    // Returns a copy of the text so far and can be called more than once.
    std::optional<std::string> Done() const {
        return ok_ ? std::optional<std::string>(text_) : std::nullopt;
    }

  private:
    std::string text_;
    bool ok_ = true;
};

bool HasBit(int value, int bit) {
    return (value & bit) != 0;
}

// When 802.11n is on but the mode is not TARN_AP_HW_N, only the low three bits are kept; for
// example 9 becomes 1. With 802.11n off, or with TARN_AP_HW_N, the mode is used as given.
int EffectiveHwMode(const TARN_HOSTAP_CONF &conf) {
    if (conf.ieee80211n > 0 && conf.hwMode != TARN_AP_HW_N) {
        return conf.hwMode & 7;
    }
    return conf.hwMode;
}

// A linear search of a short literal list; an empty list gives false.
bool IsIn(int channel, std::initializer_list<int> channels) {
    for (int each : channels) {
        if (each == channel) {
            return true;
        }
    }
    return false;
}

/* The secondary channel of a 40 MHz pair: above or below the primary. */
const char *Ht40Marker(int hwMode, int channel) {
    // In mode a, channels 40, 48, 56 and 64 pair with the channel below, and 36, 44, 52 and 60
    // with the channel above. Any other channel in this mode gets no marker.
    if (hwMode == TARN_AP_HW_A) {
        if (IsIn(channel, {40, 48, 56, 64})) {
            return "[HT40-]";
        }
        return IsIn(channel, {36, 44, 52, 60}) ? "[HT40+]" : "";
    }
    // Every other mode splits at channel 6: channels below 6 give [HT40+], and 6 and above give
    // [HT40-]; channel 11, for example, gives [HT40-].
    return channel < 6 ? "[HT40+]" : "[HT40-]";
}

void PutCipher(ConfText &out, int cipher) {
    // Cipher 1, 2 and 3 select TKIP, CCMP or both, the same for WPA and RSN. Any other value
    // writes no pairwise lines.
    const char *pairwise = cipher == 1   ? "TKIP"
                           : cipher == 2 ? "CCMP"
                           : cipher == 3 ? "TKIP CCMP"
                                         : nullptr;
    if (pairwise != nullptr) {
        out.Put("wpa_pairwise", pairwise);
        out.Put("rsn_pairwise", pairwise);
    }
}

/* Keys of 5 or 13 characters are text and quoted; of 10 or 26, hexadecimal as they are. */
void PutWepKey(ConfText &out, const std::string &key) {
    // A key of any other length writes no wep_key0 line, though the WEP lines written before it
    // stay.
    if (key.size() == 5 || key.size() == 13) {
        out.Put("wep_key0", "\"" + key + "\"");
    } else if (key.size() == 10 || key.size() == 26) {
        out.Put("wep_key0", key);
    }
}

void PutWep(ConfText &out, const TARN_WIRELESS_AP_SECURITY &security) {
    // auth_algs 3 allows both open and shared-key authentication, and key slot 0 is the default
    // key.
    out.Put("auth_algs", 3);
    out.Put("wep_default_key", 0);
    PutWepKey(out, FieldText(security.wep.szKey));
}

void PutWpaPsk(ConfText &out, const TARN_WIRELESS_AP_SECURITY &security) {
    out.Put("auth_algs", 1);
    // The wpa value is copied from the settings unchecked.
    out.Put("wpa", security.psk.wpa);
    out.Put("wpa_key_mgmt", "WPA-PSK");
    out.Put("wpa_passphrase", FieldText(security.psk.szPassphrase));
    PutCipher(out, security.psk.cipher);
}

void PutHt(ConfText &out, const TARN_HOSTAP_CONF &conf, int hwMode) {
    out.Put("ieee80211n", conf.ieee80211n);
    // Called only when 802.11n is on. The value 2 in channelWidth selects the 40 MHz capabilities;
    // channelWidth 3 has it and 1 does not.
    if (HasBit(conf.channelWidth, 2)) {
        out.Put("ht_capab", std::string("[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]") +
                                Ht40Marker(hwMode, conf.channel));
    } else {
        out.Put("ht_capab", "[SHORT-GI-20][DELAYED-BA]");
    }
}

void PutHwMode(ConfText &out, const TARN_HOSTAP_CONF &conf, int hwMode) {
    // Switches on the effective mode, not on conf.hwMode. A mode other than the four known ones
    // writes no hw_mode line.
    switch (hwMode) {
    case TARN_AP_HW_A:
        out.Put("hw_mode", "a");
        break;
    case TARN_AP_HW_B:
        out.Put("hw_mode", "b");
        break;
    case TARN_AP_HW_G:
        out.Put("hw_mode", "g");
        break;
    case TARN_AP_HW_N: {
        // require_ht is written unless WEP or TKIP-only WPA-PSK (cipher 1) is in use; cipher 3
        // (TKIP CCMP) still gets it.
        const bool legacyCipher =
            conf.encryption == TARN_AP_ENC_WEP ||
            (conf.encryption == TARN_AP_ENC_WPA_PSK && conf.security.psk.cipher == 1);
        if (!legacyCipher) {
            out.Put("require_ht", 1);
        }
        // The n mode is written as hw_mode g.
        out.Put("hw_mode", "g");
        break;
    }
    default:
        break;
    }
}

void PutMainSecurity(ConfText &out, const TARN_HOSTAP_CONF &conf) {
    const TARN_WIRELESS_AP_SECURITY &security = conf.security;
    // Only the main network offers WPA-EAP. It turns the built-in EAP server off and names an
    // external authentication server by address, port and shared secret. Any other unknown
    // encryption gets eap_server 1 and auth_algs 1 with no key lines.
    switch (conf.encryption) {
    case TARN_AP_ENC_WPA_PSK:
        out.Put("eap_server", 1);
        PutWpaPsk(out, security);
        break;
    case TARN_AP_ENC_WPA_EAP:
        out.Put("eap_server", 0);
        out.Put("auth_algs", 1);
        out.Put("wpa", security.eap.wpa);
        out.Put("wpa_key_mgmt", "WPA-EAP");
        PutCipher(out, security.eap.cipher);
        out.Put("ieee8021x", 1);
        out.Put("auth_server_addr", FieldText(security.eap.szServerAddr));
        out.Put("auth_server_port", security.eap.serverPort);
        out.Put("auth_server_shared_secret", FieldText(security.eap.szSharedSecret));
        break;
    case TARN_AP_ENC_WEP:
        out.Put("eap_server", 1);
        PutWep(out, security);
        break;
    default:
        out.Put("eap_server", 1);
        out.Put("auth_algs", 1);
        break;
    }
}

} // namespace

std::optional<std::string> HostapdMainText(const std::string &interface,
                                           const TARN_HOSTAP_CONF &conf) {
    ConfText out;
    out.Put("interface", interface);
    out.Put("driver", "nl80211");
    out.Put("ssid", FieldText(conf.szSsid));
    out.Put("ignore_broadcast_ssid", conf.ignoreBroadcastSsid);
    // Given as the text "0", which writes the same line as Put with the integer 0.
    out.Put("macaddr_acl", "0");
    out.Put("wpa_psk_file", "/etc/hostapd.psk");
    out.Put("wps_state", 2);
    out.Put("ap_setup_locked", 1);
    out.Put("ctrl_interface", "/var/run/hostapd");
    out.Put("config_methods", "label display push_button keypad");
    // A station limit of 0 or less leaves max_num_sta out.
    if (conf.maxStations > 0) {
        out.Put("max_num_sta", conf.maxStations);
    }
    out.Put("bridge", FieldText(conf.szBridge));
    out.Put("channel", conf.channel);
    // Computed once so that the HT40 marker and hw_mode agree on the band.
    const int hwMode = EffectiveHwMode(conf);
    if (conf.ieee80211n > 0) {
        PutHt(out, conf, hwMode);
    }
    out.Put("wmm_enabled", conf.wmm > 0 ? 1 : 0);
    PutHwMode(out, conf, hwMode);
    PutMainSecurity(out, conf);
    return out.Done();
}

std::optional<std::string> HostapdGuestText(const TARN_HOSTAP_CONF &conf) {
    ConfText out;
    // Opens a second BSS named gwlan on bridge gbr, and the lines after it describe that BSS. An
    // empty guest BSSID leaves the bssid line out.
    out.Put("bss", "gwlan");
    const std::string bssid = FieldText(conf.szGuestBssid);
    if (!bssid.empty()) {
        out.Put("bssid", bssid);
    }
    out.Put("ssid", FieldText(conf.szGuestSsid));
    out.Put("bridge", "gbr");
    out.Put("ctrl_interface", "/var/run/hostapd");
    if (conf.guestMaxStations > 0) {
        out.Put("max_num_sta", conf.guestMaxStations);
    }
    // Any nonzero apIsolate writes 1; for example 5 becomes ap_isolate=1.
    if (conf.apIsolate != 0) {
        out.Put("ap_isolate", 1);
    }
    out.Put("ignore_broadcast_ssid", conf.guestIgnoreBroadcastSsid);
    // A guest encryption other than WEP or WPA-PSK writes no security lines.
    if (conf.guestEncryption == TARN_AP_ENC_WEP) {
        PutWep(out, conf.guestSecurity);
    } else if (conf.guestEncryption == TARN_AP_ENC_WPA_PSK) {
        PutWpaPsk(out, conf.guestSecurity);
    }
    return out.Done();
}

} // namespace tarnwireless::wifi
