// Texts of the Wi-Fi enumerations: authentication, encryption, operation mode, protocol.
#include "tarnwireless/wifi_net.h"

#include <cstddef>
#include <strings.h>

namespace {

// Maps one accepted spelling to its numeric value; several spellings may share a value.
struct Word {
    const char *text;
    int value;
};

/* The value of the first entry whose text matches without regard to case. */
template <std::size_t N> int Lookup(const Word (&table)[N], const char *text, int otherwise) {
    // A null text yields otherwise. Matching ignores case and the first match wins, so "wpa2psk"
    // gives 5.
    if (text != nullptr) {
        for (const Word &word : table) {
            if (strcasecmp(word.text, text) == 0) {
                return word.value;
            }
        }
    }
    return otherwise;
}

// Aliases fold into the values 0 to 8 that index kAuthTexts. Parsing and then printing normalizes
// a text, so "WPA1PSK" becomes 4 and then "WPAPSK".
const Word gWirelessAuths[] = {
    {"UNKNOW", 0},  {"OPEN", 1},     {"SHARED", 2},         {"WEPAUTO", 3},     {"AUTOWEP", 3},
    {"WPA", 4},     {"WPAPSK", 4},   {"WPA1", 4},           {"WPA1PSK", 4},     {"WPA2", 5},
    {"WPA2PSK", 5}, {"WPA1WPA2", 5}, {"WPA1PSKWPA2PSK", 5}, {"WPA1WPA2PSK", 5}, {"WPANONE", 6},
    {"WPAEAP", 7},  {"WPA1EAP", 7},  {"WPA2EAP", 8},        {"WPA1WPA2EAP", 8},
};

// 12 is TKIP and AES together, 4 + 8; both spellings of it are accepted.
const Word gWirelessEncrypts[] = {
    {"UNKNOW", 0}, {"NONE", 1},     {"WEP", 2},       {"TKIP", 4},
    {"AES", 8},    {"TKIPAES", 12}, {"TKIP AES", 12},
};

// 7 is also what TARNWirelessOpmodeParse returns for an unmatched text. The short forms "In",
// "Infra" and "Any" all give 2.
const Word gWirelessOpmodes[] = {
    {"Auto", 0},      {"Ad-Hoc", 1},  {"Managed", 2},     {"Master", 3}, {"Repeater", 4},
    {"Secondary", 5}, {"Monitor", 6}, {"Unknown/bug", 7}, {"In", 2},     {"Ad", 1},
    {"Infra", 2},     {"Adhoc", 1},   {"Any", 2},
};

// Parsing yields only 0 to 3, 9, 10 and 12, while kProtocolTexts can print every value from 0 to
// 12.
const Word gWirelessProtocols[] = {
    {"unknown", 0}, {"11b/g", 1},  {"bg", 1},     {"b/g", 1},  {"11b", 2}, {"b", 2},
    {"11a", 3},     {"a", 3},      {"11a/n", 9},  {"an", 9},   {"a/n", 9}, {"11b/g/n", 10},
    {"bgn", 10},    {"b/g/n", 10}, {"11b/n", 12}, {"b/n", 12}, {"bn", 12},
};

const char *const kAuthTexts[] = {"unknown", "OPEN",    "SHARED", "WEPAUTO", "WPAPSK",
                                  "WPA2PSK", "WPANONE", "WPAEAP", "WPA2EAP"};
// Only values 0 to 6 have texts here, so opmode 7 prints "Unknown".
const char *const kOpmodeTexts[] = {"Auto",     "Ad-Hoc",     "Managed", "Master",
                                    "Repeater", "Secondeary", "Monitor"};
const char *const kProtocolTexts[] = {"unknown", "11b/g",     "11b",  "11a",   "11a/b/g",
                                      "11g",     "11a/b/g/n", "11n",  "11g/n", "11a/n",
                                      "11b/g/n", "11a/g/n",   "11b/n"};

template <std::size_t N>
const char *TextOf(const char *const (&texts)[N], int value, const char *otherwise) {
    // Negative values and values of N or more get otherwise; for example auth 9, with N = 9,
    // prints "unknown".
    return value >= 0 && static_cast<std::size_t>(value) < N ? texts[value] : otherwise;
}

} // namespace

extern "C" {

int TARNWirelessAuthParse(const char *szText) {
    return Lookup(gWirelessAuths, szText, 0);
}

const char *TARNWirelessAuthStringGet(int auth) {
    return TextOf(kAuthTexts, auth, "unknown");
}

int TARNWirelessEncryptParse(const char *szText) {
    return Lookup(gWirelessEncrypts, szText, 0);
}

// A switch is used because the values 1, 2, 4, 8 and 12 are sparse. blCcmp only renames AES to
// CCMP; anything else prints "unknown".
const char *TARNWirelessEncryptStringGet(int encrypt, int blCcmp) {
    switch (encrypt) {
    case 1:
        return "none";
    case 2:
        return "WEP";
    case 4:
        return "TKIP";
    case 8:
        return blCcmp ? "CCMP" : "AES";
    case 12:
        return blCcmp ? "TKIP CCMP" : "TKIP AES";
    default:
        return "unknown";
    }
}

int TARNWirelessOpmodeParse(const char *szText) {
    // Unlike the other parsers, which fall back to 0, an unmatched opmode gives 7.
    return Lookup(gWirelessOpmodes, szText, 7);
}

const char *TARNWirelessOpmodeStringGet(int opmode) {
    return TextOf(kOpmodeTexts, opmode, "Unknown");
}

int TARNWirelessProtocolParse(const char *szText) {
    return Lookup(gWirelessProtocols, szText, 0);
}

const char *TARNWirelessProtocolStringGet(int protocol) {
    return TextOf(kProtocolTexts, protocol, "unknown");
}

} // extern "C"
