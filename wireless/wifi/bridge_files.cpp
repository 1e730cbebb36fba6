/*
 * Reads back a bridge's interface file and the range line of its DHCP service configuration, and
 * compares dotted IPv4 texts by subnet. ReadBridgeFile pulls one key at a time through KeyOf,
 * ReadDhcpRange scans for the bridge's tagged range line and splits it, and IsSameSubnet parses
 * all three texts through Address before masking.
 */
#include "bridge_files.h"

#include "tarnsdk/file.h"
#include "tarnsdk/net.h"

#include <arpa/inet.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarnwireless::wifi {

namespace {

// Any non-positive result from the key reader gives no value, so callers fold absence and failure
// together with value_or.
std::optional<std::string> KeyOf(const std::string &file, const char *key) {
    char value[256] = "";
    if (TLIBCFileGetKeyValue(file.c_str(), key, value, sizeof value, 0) <= 0) {
        return std::nullopt;
    }
    return std::string(value);
}

// The address is converted to host byte order, so it can be masked and compared as a plain number.
std::optional<in_addr_t> Address(const std::string &text) {
    struct in_addr address {};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return ntohl(address.s_addr);
}

// getline keeps empty middle parts but no empty last one: "a,,b" gives "a", "", "b", while "a,"
// gives only "a".
std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

} // namespace

std::string IfcfgPath(const std::string &interface) {
    return "/etc/sysconfig/network-scripts/ifcfg-" + interface;
}

std::string DhcpServerPath(const std::string &bridge, const char *suffix) {
    // For example, bridge "lbr0" with ".conf" gives the prefix followed by "-lbr0-lbr0.conf".
    return std::string(TARN_DHCP_SERVER_PREFIX) + "-" + bridge + "-" + bridge + suffix;
}

std::optional<BridgeFile> ReadBridgeFile(const std::string &bridge) {
    const std::string file = IfcfgPath(bridge);
    // A missing TYPE key counts as not a bridge.
    if (KeyOf(file, "TYPE").value_or("") != "bridge") {
        return std::nullopt;
    }
    BridgeFile read;
    read.type =
        KeyOf(file, "LOCAL_LAN").value_or("") == "yes" ? TARN_NET_LOCAL_BRIDGE : TARN_NET_BRIDGE;
    read.onBoot = KeyOf(file, "ONBOOT").value_or("") == "yes";
    read.addr = KeyOf(file, "IPADDR").value_or("");
    read.mask = KeyOf(file, "NETMASK").value_or("");
    return read;
}

std::optional<DhcpRange> ReadDhcpRange(const std::string &bridge) {
    std::ifstream in(DhcpServerPath(bridge, ".conf"));
    const std::string prefix = "dhcp-range=set:" + bridge + ",";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::vector<std::string> parts = Split(line.substr(prefix.size()), ',');
        if (parts.size() >= 2) {
            return DhcpRange{parts[0], parts[1]};
        }
    }
    return std::nullopt;
}

bool IsSameSubnet(const std::string &address, const std::string &base, const std::string &mask) {
    const auto a = Address(address);
    const auto b = Address(base);
    const auto m = Address(mask);
    return a && b && m && (*a & *m) == (*b & *m);
}

} // namespace tarnwireless::wifi
