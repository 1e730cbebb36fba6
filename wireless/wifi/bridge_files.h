/* What the access point reads back from the bridge's interface file and DHCP service files. */
#ifndef TARNWIRELESS_WIFI_BRIDGE_FILES_H
#define TARNWIRELESS_WIFI_BRIDGE_FILES_H

#include <optional>
#include <string>

namespace tarnwireless::wifi {

std::string IfcfgPath(const std::string &interface);
/* The DHCP service files of a bridge (interface and tag both the bridge) by suffix. */
std::string DhcpServerPath(const std::string &bridge, const char *suffix);

struct BridgeFile {
    int type; /* TARN_NET_BRIDGE or TARN_NET_LOCAL_BRIDGE */
    bool onBoot;
    std::string addr;
    std::string mask;
};

/* The bridge's interface file; empty when it is missing or describes no bridge. */
std::optional<BridgeFile> ReadBridgeFile(const std::string &bridge);

struct DhcpRange {
    std::string start;
    std::string end;
};

/* The range of the bridge's DHCP configuration file; empty when there is none. */
std::optional<DhcpRange> ReadDhcpRange(const std::string &bridge);

/* True when the address lies in the subnet of base and mask (all dotted IPv4 texts). */
bool IsSameSubnet(const std::string &address, const std::string &base, const std::string &mask);

} // namespace tarnwireless::wifi

#endif
