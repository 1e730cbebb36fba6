/*
 * Builds the text of a supplicant configuration for one network. It holds a control-interface line
 * and one network block with the name, an optional BSSID, and key-management lines chosen by the
 * authentication code. Names, users or keys that FitsOneLine rejects, an empty name or one over 32
 * bytes, a PSK of the wrong form and an unknown authentication code all yield no text.
 */
#include "supplicant_text.h"

#include "fixed_text.h"

#include "tarnsdk/error.h"

#include <algorithm>
#include <cctype>

namespace tarnwireless::wifi {

namespace {

constexpr std::size_t kLongestEssid = 32;
constexpr std::size_t kRawPskLength = 64;

bool IsHex(const std::string &text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

/* The pairwise cipher line, for TKIP or AES encryption only. */
std::string PairwiseLine(int encrypt) {
    // Any encryption value with 4 or 8 among its bits gets the line, so 12 does as well as 4.
    if ((encrypt & (4 | 8)) == 0) {
        return "";
    }
    return std::string("\tpairwise=") + TARNWirelessEncryptStringGet(encrypt, 1) + "\n";
}

/* A pre-shared key: 64 hexadecimal digits are the raw key and stand unquoted; anything else is
 * a passphrase of 8 to 63 characters in quotes. Empty for a key of neither form. */
std::optional<std::string> PskLine(const std::string &key) {
    if (key.size() == kRawPskLength && IsHex(key)) {
        return "\tpsk=" + key + "\n";
    }
    // Passphrases under 8 or over 63 characters are refused here. So is a 64-character key that is
    // not all hexadecimal, since it failed the raw-key test above.
    if (key.size() < 8 || key.size() > 63) {
        return std::nullopt;
    }
    return "\tpsk=\"" + key + "\"\n";
}

/* A WEP key of 5 or 13 characters is text; of 10 or 26 hexadecimal digits it stands as it is. */
std::string WepKeyLines(const std::string &key) {
    std::string lines;
    if (key.size() == 5 || key.size() == 13) {
        lines = "\twep_key0=\"" + key + "\"\n";
    } else if ((key.size() == 10 || key.size() == 26) && IsHex(key)) {
        lines = "\twep_key0=" + key + "\n";
    } else {
        // A key of any other length or form still gets the index and auth lines below, only
        // without wep_key0.
        TLIBC_LOG_ERR("Wrong WEP Format.");
    }
    return lines + "\twep_tx_keyidx=0\n\tauth_alg=OPEN SHARED\n";
}

} // namespace

std::optional<std::string> SupplicantConfText(const TARN_WIRELESS_CONF &conf) {
    const TARN_WIRELESS_NETWORK &network = conf.network;
    const std::string essid = FieldText(network.szEssid);
    const std::string key = FieldText(conf.szKey);
    const std::string user = FieldText(conf.szUser);
    if (!FitsOneLine(essid) || !FitsOneLine(key) || !FitsOneLine(user) || essid.empty() ||
        essid.size() > kLongestEssid) {
        return std::nullopt;
    }
    std::string text = "ctrl_interface=/var/run/wpa_supplicant\nnetwork={\n";
    text += "\tssid=\"" + essid + "\"\n";
    const bool anyBssid =
        std::any_of(network.bssid, network.bssid + 6, [](unsigned char byte) { return byte != 0; });
    // An all-zero BSSID or a set blNoBssid leaves the block without a bssid line.
    if (anyBssid && conf.blNoBssid == 0) {
        char bssid[18];
        text +=
            std::string("\tbssid=") + TARNWirelessBssidStringGet(network.bssid, bssid, 18) + "\n";
    }
    text += "\tscan_ssid=1\n";
    // Auth 7 and 8 use EAP with the key as password, and 4 and 5 use a pre-shared key. 1 to 3 use
    // no key management, with WEP lines only for encryption 2. Any other value yields no text.
    switch (network.auth) {
    case 7:
    case 8:
        text += "\tkey_mgmt=WPA-EAP\n\teap=TTLS PEAP\n" + PairwiseLine(network.encrypt);
        // User and key go inside quotes as they stand, checked only by FitsOneLine.
        text += "\tidentity=\"" + user + "\"\n\tpassword=\"" + key + "\"\n}\n";
        return text;
    case 4:
    case 5: {
        const std::optional<std::string> psk = PskLine(key);
        if (!psk) {
            return std::nullopt;
        }
        return text + "\tkey_mgmt=WPA-PSK\n" + PairwiseLine(network.encrypt) + *psk + "}\n";
    }
    case 1:
    case 2:
    case 3:
        text += "\tkey_mgmt=NONE\n";
        if (network.encrypt == 2) {
            text += WepKeyLines(key);
        }
        return text + "}\n";
    default:
        TLIBC_LOG_ERR("Failed to detect authentication/encryption type");
        return std::nullopt;
    }
}

} // namespace tarnwireless::wifi
