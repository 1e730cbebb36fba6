// TARNWirelessAPDisable: takes the access point out of its bridge and parks the bridge's DHCP
// service.
#include "tarnwireless/wifi_ap.h"

#include "bridge_files.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using tarnwireless::wifi::DhcpServerPath;
using tarnwireless::wifi::IfcfgPath;

// Interface files are named with this prefix followed by the interface name; stripping it gives
// back the member's name.
constexpr const char *kIfcfgPrefix = "ifcfg-";

// The key's value, or empty when the read fails or finds nothing. The buffer holds at most 63
// characters.
std::string KeyOf(const std::string &file, const char *key) {
    char value[64] = "";
    return TLIBCFileGetKeyValue(file.c_str(), key, value, sizeof value, 0) > 0 ? value : "";
}

/* The bridge's members as its interface files tell: its primary member first, then every
 * interface whose file names the bridge, in name order. */
std::vector<std::string> BridgeMembers(const std::string &bridge) {
    std::vector<std::string> members;
    const std::string primary = KeyOf(IfcfgPath(bridge), "PRIMARY");
    if (!primary.empty()) {
        members.push_back(primary);
    }
    // The set removes duplicates and orders the names. The directory scanned is the one holding
    // the bridge's own file.
    std::set<std::string> named;
    std::error_code error;
    // With the error_code overload, an unreadable directory yields no entries instead of throwing,
    // so only PRIMARY is counted.
    for (const auto &entry : std::filesystem::directory_iterator(
             std::filesystem::path(IfcfgPath(bridge)).parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kIfcfgPrefix, 0) == 0 && KeyOf(entry.path().string(), "BRIDGE") == bridge) {
            named.insert(name.substr(std::strlen(kIfcfgPrefix)));
        }
    }
    for (const std::string &member : named) {
        // Skips the primary, which is already at the front, so it appears once.
        if (std::find(members.begin(), members.end(), member) == members.end()) {
            members.push_back(member);
        }
    }
    return members;
}

void LeaveBridge(const std::string &interface, const std::string &bridge) {
    const std::string bridgeFile = IfcfgPath(bridge);
    std::vector<std::string> members = BridgeMembers(bridge);
    const auto self = std::find(members.begin(), members.end(), interface);
    // When no member is known, or the interface is the only one, the bridge would be left empty,
    // so it is only marked off at boot. Otherwise, if the interface is a member, it is dropped and
    // the first remaining member becomes PRIMARY; front() is valid because at least two members
    // were present. A non-member leaves the bridge file untouched.
    if (members.empty() || (members.size() == 1 && self != members.end())) {
        if (TLIBCFileSetKeyValue(bridgeFile.c_str(), "ONBOOT", "no", "%s=%s\n") < 0) {
            TLIBC_LOG_ERR("Failed to set file[%s].", bridgeFile.c_str());
        }
    } else if (self != members.end()) {
        members.erase(self);
        if (TLIBCFileSetKeyValue(bridgeFile.c_str(), "PRIMARY", members.front().c_str(),
                                 "%s=%s\n") < 0) {
            TLIBC_LOG_ERR("Failed to set file[%s].", bridgeFile.c_str());
        }
    }
    const std::string file = IfcfgPath(interface);
    // The BRIDGE key goes in every case. Failures here are only logged, so LeaveBridge itself
    // never fails.
    if (TLIBCFileRemoveKey(file.c_str(), "BRIDGE") < 0) {
        TLIBC_LOG_ERR("Failed to remove key %s in [%s].", "BRIDGE", file.c_str());
    }
}

/* Undoes the access point's files; the bridge's name is stored when the interface had one. */
bool UndoAccessPointFiles(const std::string &interface, std::string &bridge) {
    // The hostapd state file is removed; failure, for instance when it is absent, is ignored.
    std::remove((std::string(TARN_HOSTAPD_DIR "/hostapd-") + interface + ".info").c_str());
    const std::string file = IfcfgPath(interface);
    if (TLIBCFileExist(file.c_str()) != 1) {
        TLIBC_LOG_ERR("File[%s] does not exist.", file.c_str());
        return false;
    }
    // Names are cut to 15 characters, the longest interface name Linux allows.
    bridge = KeyOf(file, "BRIDGE").substr(0, 15);
    if (!bridge.empty()) {
        LeaveBridge(interface, bridge);
    }
    TLIBCFileRemoveKey(file.c_str(), "LOCAL_LAN");
    if (bridge.empty()) {
        return true;
    }
    // The bridge's DHCP state is parked under ".info.manual"; EnsureDhcpService renames it back
    // when the access point is enabled again.
    const std::string state = DhcpServerPath(bridge, ".info");
    if (TLIBCFileExist(state.c_str()) == 1) {
        std::rename(state.c_str(), DhcpServerPath(bridge, ".info.manual").c_str());
    }
    // With no readable range nothing more is needed. Otherwise the config files are rewritten from
    // a record that names only the bridge, with every other field zero, and flag 0.
    if (!tarnwireless::wifi::ReadDhcpRange(bridge)) {
        return true;
    }
    TARN_DHCP_SERVER_CONF conf{};
    std::snprintf(conf.szInterface, sizeof conf.szInterface, "%s", bridge.c_str());
    std::snprintf(conf.szTag, sizeof conf.szTag, "%s", bridge.c_str());
    return TARNNetSetDhcpServerConfigFiles(&conf, 0) == 1;
}

} // namespace

// Files are undone first; only then is rc.network restarted with the interface and the bridge
// name, which is empty when there was none. Returns 1 on success and 0 on failure.
extern "C" int TARNWirelessAPDisable(void) {
    const std::string interface = TARNWirelessAPInterfaceGet();
    std::string bridge;
    if (!UndoAccessPointFiles(interface, bridge)) {
        TLIBC_LOG_ERR("Failed to set AP config files.");
        return 0;
    }
    if (TLIBCExec("/etc/rc.network", "restart", interface.c_str(), bridge.c_str(), nullptr) != 0) {
        TLIBC_LOG_ERR("Failed to restart /etc/rc.network");
        return 0;
    }
    return 1;
}
