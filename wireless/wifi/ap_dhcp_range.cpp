// TARNWirelessAPDhcpServerConfBuild: the DHCP service a new local bridge offers its stations.
#include "tarnwireless/wifi_ap.h"

#include "tarnsdk/error.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns dotted text into a host-order number so the octet arithmetic below works on plain
// integers. False on null or unparsable text, with hostOrder left untouched.
bool ParseDotted(const char *text, in_addr_t &hostOrder) {
    struct in_addr address {};
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) {
        return false;
    }
    hostOrder = ntohl(address.s_addr);
    return true;
}

// The reverse of ParseDotted: a host-order number back to dotted text.
std::string Dotted(in_addr_t hostOrder) {
    struct in_addr address {};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// True when both addresses share the network part that mask selects.
bool InSubnet(in_addr_t address, in_addr_t base, in_addr_t mask) {
    return (address & mask) == (base & mask);
}

/* The address with its last octet moved by delta, modulo 256; the other octets stay. */
in_addr_t WithLastOctet(in_addr_t address, int delta) {
    const in_addr_t octet = (address + static_cast<in_addr_t>(delta)) & 0xFFu;
    return (address & ~in_addr_t{0xFFu}) | octet;
}

void CopyText(char *field, std::size_t size, const std::string &text) {
    std::snprintf(field, size, "%s", text.c_str());
}

} // namespace

extern "C" int TARNWirelessAPDhcpServerConfBuild(const char *szBridge, const char *szAddr,
                                                 const char *szMask, TARN_DHCP_SERVER_CONF *pConf) {
    in_addr_t address = 0;
    in_addr_t mask = 0;
    if (szBridge == nullptr || pConf == nullptr || !ParseDotted(szAddr, address) ||
        !ParseDotted(szMask, mask)) {
        TLIBC_LOG_ERR("Failed to conver to inet_aton format of [%s] or [%s].",
                      szAddr != nullptr ? szAddr : "", szMask != nullptr ? szMask : "");
        return 0;
    }
    const in_addr_t first = WithLastOctet(address, 1);
    const in_addr_t last = WithLastOctet((address & mask) | ~mask, -1);
    if (!InSubnet(first, address, mask) || !InSubnet(last, address, mask) || first > last) {
        TLIBC_LOG_ERR("Failed to get the valid range of dhcp server[%s].", szBridge);
        return 0;
    }
    // The record is cleared only after validation, so a failed call leaves pConf as it was. Fields
    // not set below end up zero or empty.
    std::memset(pConf, 0, sizeof *pConf);
    pConf->blEnabled = 1;
    pConf->extra = 30;
    pConf->leaseTime = 86400;
    CopyText(pConf->szRangeStart, sizeof pConf->szRangeStart, Dotted(first));
    CopyText(pConf->szRangeEnd, sizeof pConf->szRangeEnd, Dotted(last));
    CopyText(pConf->szInterface, sizeof pConf->szInterface, szBridge);
    CopyText(pConf->szTag, sizeof pConf->szTag, szBridge);
    // The bridge's own address is handed out as both DNS server and router.
    CopyText(pConf->szDns1, sizeof pConf->szDns1, szAddr);
    CopyText(pConf->szRouter, sizeof pConf->szRouter, szAddr);
    CopyText(pConf->szNetmask, sizeof pConf->szNetmask, szMask);
    return 1;
}
