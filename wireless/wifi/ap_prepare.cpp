#include "ap_prepare.h"

#include "bridge_files.h"
#include "fixed_text.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnwireless/wifi_ap.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace tarnwireless::wifi {

namespace {

constexpr const char *kLocalAddr = "10.1.14.1";
constexpr const char *kLocalMask = "255.255.255.0";
// The quoted form, key="value", is used for hostapd state, bridge and DHCP keys. SetInterfaceFile
// writes unquoted values.
constexpr const char *kQuotedFormat = "%s=\"%s\"\n";

bool SetQuoted(const std::string &file, const char *key, const char *value) {
    if (TLIBCFileSetKeyValue(file.c_str(), key, value, kQuotedFormat) < 0) {
        TLIBC_LOG_ERR("Failed to set key[%s] in [%s].", key, file.c_str());
        return false;
    }
    return true;
}

/* The bridge's interface file, created when it cannot be read. Empty on failure. */
std::optional<BridgeFile> EnsureBridgeFile(const std::string &interface,
                                           const std::string &bridge) {
    // An existing bridge file is kept as it is; it is only switched on at boot when it was off.
    if (std::optional<BridgeFile> read = ReadBridgeFile(bridge)) {
        if (!read->onBoot && !SetQuoted(IfcfgPath(bridge), "ONBOOT", "yes")) {
            return std::nullopt;
        }
        return read;
    }
    // Only "lbr0" counts as local: it gets a static address and the wireless interface as its
    // peer. Any other bridge is a plain bridge peered with eth0 and gets no address.
    const bool local = bridge == "lbr0";
    TARN_NET_IF_CONF address{};
    address.blOnBoot = 1;
    address.blStatic = local ? 1 : 0;
    std::snprintf(address.szIfName, sizeof address.szIfName, "%s", bridge.c_str());
    TARN_NET_BRIDGE_CONF conf{};
    conf.type = local ? TARN_NET_LOCAL_BRIDGE : TARN_NET_BRIDGE;
    std::snprintf(conf.szName, sizeof conf.szName, "%s", bridge.c_str());
    std::snprintf(conf.szPeer, sizeof conf.szPeer, "%s", local ? interface.c_str() : "eth0");
    if (local) {
        std::strcpy(address.szAddr, kLocalAddr);
        std::strcpy(address.szMask, kLocalMask);
    }
    if (TARNNetSetBridgeConfig(&address, &conf) < 0) {
        TLIBC_LOG_ERR("Failed to set bridge config.");
        return std::nullopt;
    }
    // The returned record mirrors what was just written, so the caller does not re-read the file.
    return BridgeFile{conf.type, true, local ? kLocalAddr : "", local ? kLocalMask : ""};
}

/* The DHCP service of a local bridge: the parked one back in place when its range still fits
 * the bridge, otherwise a new one across the bridge's subnet. */
bool EnsureDhcpService(const std::string &bridge, const BridgeFile &file) {
    const std::string state = DhcpServerPath(bridge, ".info");
    const std::string parked = DhcpServerPath(bridge, ".info.manual");
    // With a readable range, the parked state file is put back. When both ends of the range still
    // fall in the bridge's subnet, that service is kept and no new one is built.
    if (const std::optional<DhcpRange> range = ReadDhcpRange(bridge)) {
        if (TLIBCFileExist(parked.c_str()) == 1) {
            std::rename(parked.c_str(), state.c_str());
        }
        if (IsSameSubnet(range->start, file.addr, file.mask) &&
            IsSameSubnet(range->end, file.addr, file.mask)) {
            if (TLIBCFileCheckKeyValue(state.c_str(), "enable", "yes", 0) == 1) {
                return SetQuoted(state, "enable", "yes");
            }
            return true;
        }
    }
    // Reached when there is no range or it no longer fits. conf needs no initialising here,
    // because the build clears it on success and nothing reads it on failure.
    TARN_DHCP_SERVER_CONF conf;
    if (TARNWirelessAPDhcpServerConfBuild(bridge.c_str(), file.addr.c_str(), file.mask.c_str(),
                                          &conf) != 1) {
        return false;
    }
    if (TARNNetSetDhcpServerConfigFiles(&conf, 1) != 1) {
        TLIBC_LOG_ERR("Failed to set dhcpServer conf for [%s].", bridge.c_str());
        return false;
    }
    return true;
}

bool SetInterfaceFile(const std::string &interface, const std::string &bridge) {
    const std::string file = IfcfgPath(interface);
    // Keys are written in this order; the first failure stops, leaving the earlier keys in place.
    const char *const keys[][2] = {{"ONBOOT", "yes"},          {"DEVICE", interface.c_str()},
                                   {"BRIDGE", bridge.c_str()}, {"IPADDR", kLocalAddr},
                                   {"NETMASK", kLocalMask},    {"BOOTPROTO", "static"}};
    for (const auto &key : keys) {
        if (TLIBCFileSetKeyValue(file.c_str(), key[0], key[1], "%s=%s\n") < 0) {
            TLIBC_LOG_ERR("Failed to set %s tarnerr=[0x%04X]", file.c_str(), TLIBCErrGet());
            return false;
        }
    }
    return true;
}

} // namespace

bool PrepareAccessPoint(const std::string &interface, std::string &bridge) {
    char section[32] = "";
    // The section name is the PRODUCT value from the wireless info file.
    if (TARNWirelessApConfigSecNameGet(section, sizeof section) != 1) {
        TLIBC_LOG_ERR("Failed to get section name of %s", TARN_WIRELESS_INFO_FILE);
        return false;
    }
    TARN_WIRELESS_AP_CONF conf;
    // A result below 1 covers both errors (-1) and a missing file or section (0).
    if (TARNWirelessGetAPConfig(section, &conf) < 1) {
        TLIBC_LOG_ERR("Failed to get ap info of secname[%s]", section);
        return false;
    }
    // A disabled access point returns false without logging; the caller cannot tell this from a
    // failure.
    if (conf.enable == 0) {
        return false;
    }
    if (TARNWirelessSetHostAPConf(interface.c_str(), &conf.radio) != 1) {
        TLIBC_LOG_ERR("Failed to set hostapd conf of interface [%s].", interface.c_str());
        return false;
    }
    if (!SetQuoted(std::string(TARN_HOSTAPD_DIR "/hostapd-") + interface + ".info", "enable",
                   "yes")) {
        return false;
    }
    // The bridge name is stored before it is checked, so the caller has it even when later steps
    // fail.
    bridge = FieldText(conf.radio.szBridge);
    if (bridge.empty()) {
        TLIBC_LOG_ERR("Failed to find bridge interface.");
        return false;
    }
    const std::optional<BridgeFile> file = EnsureBridgeFile(interface, bridge);
    // A DHCP service is set up only for a local bridge; a plain bridge needs only its file.
    if (!file || (file->type == TARN_NET_LOCAL_BRIDGE && !EnsureDhcpService(bridge, *file))) {
        TLIBC_LOG_ERR("Failed to set bridge[%s] config.", bridge.c_str());
        return false;
    }
    return SetInterfaceFile(interface, bridge);
}

} // namespace tarnwireless::wifi
