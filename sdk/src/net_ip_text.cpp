// Dotted IPv4 texts: splitting into numbers, host address and mask checks.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tarnsdk/net.h"

namespace {

constexpr size_t kMaxIpText = 31;
constexpr unsigned long kMaxOctet = 255;
constexpr unsigned long kLastClassCFirst = 223;
constexpr unsigned long kLoopbackFirst = 127;
constexpr int kParts = 4;
constexpr int kOctetBits = 8;

bool octets(const char *szIp, unsigned long rgPart[4]) {
    if (TARNNetSepIp(szIp, rgPart) != kParts) {
        return false;
    }
    for (int i = 0; i < kParts; ++i) {
        if (rgPart[i] > kMaxOctet) {
            return false;
        }
    }
    return true;
}

/* The prefix length of a contiguous run of one-bits from the top, or 0. */
int prefix_length(const unsigned long rgPart[4]) {
    unsigned int mask = 0;
    for (int i = 0; i < kParts; ++i) {
        mask = (mask << kOctetBits) | static_cast<unsigned int>(rgPart[i]);
    }
    const unsigned int hostBits = ~mask;
    if (mask == 0 || (hostBits & (hostBits + 1)) != 0) {
        return 0;
    }
    return __builtin_popcount(mask);
}

} // namespace

extern "C" int TARNNetSepIp(const char *szIp, unsigned long rgPart[4]) {
    if (szIp == nullptr || rgPart == nullptr) {
        return 0;
    }
    char szText[kMaxIpText + 1] = "";
    std::strncpy(szText, szIp, kMaxIpText);
    const char *cursor = szText;
    int taken = 0;
    while (taken < kParts) {
        // Each part is a number of its own: no blanks or signs before it.
        if (std::isdigit(static_cast<unsigned char>(*cursor)) == 0) {
            return taken;
        }
        char *end = nullptr;
        rgPart[taken] = std::strtoul(cursor, &end, 0);
        ++taken;
        const char expected = taken < kParts ? '.' : '\0';
        if (*end != expected) {
            return taken < kParts ? taken : kParts - 1;
        }
        cursor = end + 1;
    }
    return taken;
}

extern "C" int TARNNetIsIpAddr(const char *szIp) {
    unsigned long rgPart[kParts] = {};
    return octets(szIp, rgPart) && rgPart[0] >= 1 && rgPart[0] <= kLastClassCFirst &&
                   rgPart[0] != kLoopbackFirst
               ? 1
               : 0;
}

extern "C" int TARNNetCalMask(const char *szMask) {
    unsigned long rgPart[kParts] = {};
    return octets(szMask, rgPart) ? prefix_length(rgPart) : 0;
}

extern "C" int TARNNetIsIpMask(char *szMask) {
    unsigned long rgPart[kParts] = {};
    if (!octets(szMask, rgPart) || prefix_length(rgPart) == 0) {
        return 0;
    }
    // The decimal form is never longer than the text it was read from.
    char szNormal[kMaxIpText + 1] = "";
    std::snprintf(szNormal, sizeof(szNormal), "%lu.%lu.%lu.%lu", rgPart[0], rgPart[1], rgPart[2],
                  rgPart[3]);
    std::memcpy(szMask, szNormal, std::strlen(szNormal) + 1);
    return 1;
}
