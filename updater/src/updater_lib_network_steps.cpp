// Wireless and guest network settings: what a model without a PCI wireless card must not
// keep, and the guest network bridge that follows the local bridge's subnet.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/net.h"
#include "updater_lib_migration_steps.h"

namespace {

// The interface name is appended to form its ifcfg path.
constexpr const char *kIfcfgDir = "/etc/sysconfig/network-scripts/ifcfg-";
constexpr const char *kLocalBridgeIfcfg = "/etc/sysconfig/network-scripts/ifcfg-lbr0";
constexpr const char *kGuestIfcfg = "/etc/sysconfig/network-scripts/ifcfg-gbr";
constexpr const char *kGuestDhcpInfo = "/etc/dhcpd/dhcpd-gbr-gbr.info";
constexpr const char *kGuestDhcpConf = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
constexpr const char *kIfcfgLineFormat = "%s=%s\n";
// One day, in seconds.
constexpr int kGuestLeaseTime = 86400;
// Room for the longest dotted address, 15 characters, and its terminating zero.
constexpr int kAddressText = 20;

/* Files of a wireless set-up that a model without the card must not keep. */
constexpr const char *kWirelessLeftovers[] = {
    "/etc/sysconfig/network-scripts/ifcfg-wlan0",
    "/etc/sysconfig/network-scripts/ifcfg-lbr0",
    "/etc/sysconfig/network-scripts/ifcfg-br0",
    "/usr/tarn/etc/pci-wireless.info",
    "/etc/dhcpd/dhcpd-lbr0-lbr0.info",
    "/etc/dhcpd/dhcpd-lbr0-lbr0.conf",
    "/etc/hostapd/hostapd-wlan0.info",
    "/etc/hostapd/hostapd-wlan0.conf",
};

bool has_pci_wifi() {
    // Only the exact return value 1 counts as having the card.
    return TLIBCConfDefaultIsYes("support_pci_wifi") == 1;
}

/* Reads a key of the local bridge's file; empty (and logged) when it cannot. */
void read_local_bridge_key(const char *szKey, char (&szValue)[kAddressText]) {
    // A result of 0 or less counts as failure and leaves an empty value, which the address check
    // in UpdateGuestNetwork rejects.
    if (TLIBCFileGetKeyValue(kLocalBridgeIfcfg, szKey, szValue, sizeof(szValue), 0) <= 0) {
        TLIBC_LOG_ERR("Failed to get key %s from file %s.", szKey, kLocalBridgeIfcfg);
        szValue[0] = '\0';
    }
}

void format_address(uint32_t address, char (&szText)[kAddressText]) {
    std::snprintf(szText, sizeof(szText), "%u.%u.%u.%u", (address >> 24) & 0xffU,
                  (address >> 16) & 0xffU, (address >> 8) & 0xffU, address & 0xffU);
}

/* The value of a dotted text that passed the address or mask check. */
uint32_t address_value(const char *szDotted) {
    unsigned long rgPart[4] = {};
    TARNNetSepIp(szDotted, rgPart);
    // Packs the four parts most significant first, the reverse of format_address.
    return static_cast<uint32_t>((rgPart[0] << 24) | (rgPart[1] << 16) | (rgPart[2] << 8) |
                                 rgPart[3]);
}

/* The guest network's DHCP service: the subnet directly after the local bridge's. */
void fill_guest_dhcp(uint32_t address, uint32_t mask, const char *szMask,
                     TARN_DHCP_SERVER_CONF &conf) {
    const uint32_t network = (address - mask) & mask;
    std::strcpy(conf.szInterface, "gbr");
    std::strcpy(conf.szTag, "gbr");
    std::snprintf(conf.szNetmask, sizeof(conf.szNetmask), "%s", szMask);
    conf.leaseTime = kGuestLeaseTime;
    format_address(network + 1, conf.szRouter);
    format_address(network + 1, conf.szDns1);
    format_address(network + 2, conf.szRangeStart);
    format_address(network + ~mask - 1, conf.szRangeEnd);
}

void write_guest_dhcp(const TARN_DHCP_SERVER_CONF &conf) {
    // An enabled guest service is rewritten enabled. Otherwise the files are written, then written
    // again with the service off.
    if (TLIBCFileCheckKeyValue(kGuestDhcpInfo, "enable", "yes", 0) == 1) {
        TARNNetSetDhcpServerConfigFiles(&conf, 1);
        return;
    }
    // The configuration is kept ready while the service stays off.
    TARNNetSetDhcpServerConfigFiles(&conf, 1);
    TARNNetSetDhcpServerConfigFiles(&conf, 0);
}

void write_guest_bridge(const char *szGateway, const char *szMask) {
    // A missing ifcfg-gbr is created as a static local bridge to gwlan that is not brought up at
    // boot. An existing one only has IPADDR and NETMASK replaced.
    if (TLIBCFileExist(kGuestIfcfg) != 1) {
        TARN_NET_IF_CONF address{};
        address.blStatic = 1;
        address.blOnBoot = 0;
        std::snprintf(address.szAddr, sizeof(address.szAddr), "%s", szGateway);
        std::snprintf(address.szMask, sizeof(address.szMask), "%s", szMask);
        TARN_NET_BRIDGE_CONF bridge{};
        bridge.type = TARN_NET_LOCAL_BRIDGE;
        std::strcpy(bridge.szName, "gbr");
        std::strcpy(bridge.szPeer, "gwlan");
        if (TARNNetSetBridgeConfig(&address, &bridge) < 0) {
            TLIBC_LOG_ERR("Failed to set ifcfg-gbr");
        }
        return;
    }
    for (const auto &[szKey, szValue] : {std::pair{"IPADDR", szGateway}, {"NETMASK", szMask}}) {
        if (TLIBCFileSetKeyValue(kGuestIfcfg, szKey, szValue, kIfcfgLineFormat) < 0) {
            TLIBC_LOG_ERR("Failed to set key[%s] in [%s].", szKey, kGuestIfcfg);
        }
    }
}

} // namespace

extern "C" int MigrateCheckPciWifi(void) {
    if (has_pci_wifi()) {
        return 0;
    }
    // Unlink failures, such as an already missing file, are ignored.
    for (const char *path : kWirelessLeftovers) {
        ::unlink(path);
    }
    const std::string wiredIfcfg = std::string(kIfcfgDir) + "eth0";
    // Removes the BRIDGE key from eth0's ifcfg. The step returns 0 whatever happens.
    if (TLIBCFileExist(wiredIfcfg.c_str()) == 1) {
        TLIBCFileRemoveKey(wiredIfcfg.c_str(), "BRIDGE");
    }
    return 0;
}

extern "C" int UpdateGuestNetwork(void) {
    // Skipped without the card, or when both guest files exist; when only one exists, both are
    // rewritten.
    if (!has_pci_wifi() ||
        (TLIBCFileExist(kGuestDhcpConf) == 1 && TLIBCFileExist(kGuestIfcfg) == 1)) {
        return 0;
    }
    char szAddress[kAddressText] = "";
    char szMask[kAddressText] = "";
    read_local_bridge_key("IPADDR", szAddress);
    read_local_bridge_key("NETMASK", szMask);
    // Missing or invalid local bridge values write nothing and still return 0.
    if (TARNNetIsIpAddr(szAddress) != 1 || TARNNetIsIpMask(szMask) != 1) {
        return 0;
    }
    TARN_DHCP_SERVER_CONF conf{};
    fill_guest_dhcp(address_value(szAddress), address_value(szMask), szMask, conf);
    write_guest_dhcp(conf);
    // The guest bridge takes the router address, the first host of the guest subnet.
    write_guest_bridge(conf.szRouter, szMask);
    return 0;
}
