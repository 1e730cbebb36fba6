// TARNWirelessBssidParse and TARNWirelessBssidStringGet: access point addresses as text.
#include "tarnwireless/wifi_net.h"

#include "tarnsdk/error.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

/* One hexadecimal number at the text; its low byte is stored. */
bool HexNumber(const char *&text, unsigned char &byte) {
    // At least one hex digit is required, so an empty part or "::" fails.
    if (!std::isxdigit(static_cast<unsigned char>(*text))) {
        return false;
    }
    unsigned long value = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text) {
        const int digit = std::isdigit(static_cast<unsigned char>(*text))
                              ? *text - '0'
                              : std::tolower(static_cast<unsigned char>(*text)) - 'a' + 10;
        // Only the low 16 bits are kept while digits run on. For example, "12345" ends as 0x2345
        // and stores 0x45.
        value = ((value << 4) | static_cast<unsigned long>(digit)) & 0xFFFFu;
    }
    byte = static_cast<unsigned char>(value & 0xFFu);
    return true;
}

} // namespace

extern "C" int TARNWirelessBssidParse(const char *szText, unsigned char bssid[6]) {
    if (szText == nullptr || bssid == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    const char *text = szText;
    // Leading blanks are skipped; text after the sixth number is not checked.
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    unsigned char parsed[6];
    for (int part = 0; part < 6; ++part) {
        // Every part after the first must follow a colon, which is consumed whether or not it
        // matches.
        if ((part > 0 && *text++ != ':') || !HexNumber(text, parsed[part])) {
            TLIBC_LOG_ERR("Failed to parse BSSID '%s'", szText);
            return -1;
        }
    }
    // The caller's array is written only after all six parts parse, so a failure leaves it
    // unchanged.
    for (int part = 0; part < 6; ++part) {
        bssid[part] = parsed[part];
    }
    return 0;
}

extern "C" char *TARNWirelessBssidStringGet(const unsigned char bssid[6], char *szBuf, int cbBuf) {
    if (bssid == nullptr || szBuf == nullptr || cbBuf <= 0) {
        TLIBC_LOG_ERR("Bad parameters");
        return szBuf;
    }
    // The full text needs 17 characters plus the terminator; a smaller buffer gets a truncated
    // text from snprintf.
    std::snprintf(szBuf, static_cast<std::size_t>(cbBuf), "%02X:%02X:%02X:%02X:%02X:%02X", bssid[0],
                  bssid[1], bssid[2], bssid[3], bssid[4], bssid[5]);
    return szBuf;
}
