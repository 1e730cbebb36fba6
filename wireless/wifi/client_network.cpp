/*
 * Carries out the wireless client's network steps against the system. It runs the DHCP client and
 * reads its lease file, writes key=value lines into the interface file, and puts a static address
 * and mask on the interface through socket ioctls. It also scans /sys/class/net for another link
 * that is up and restarts the media service script. Interface names pass IsInterfaceName before
 * they reach a command or a file path, and failures come back as false or an empty optional.
 */
#include "client_network.h"

#include "bridge_files.h"
#include "interface_state.h"
#include "unique_fd.h"

#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <arpa/inet.h>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace tarnwireless::wifi {

namespace {

constexpr const char *kDhcpClient = "/sbin/dhcpcd";
constexpr const char *kDhcpWaitSeconds = "10";
constexpr const char *kMediaServiceScript = "/etc/rc.mediaservice";
constexpr int kMostInterfaces = 32;

// Any failure or missing key reads as empty text, so callers test emptiness.
std::string KeyValue(const std::string &file, const char *key) {
    char value[64] = "";
    if (TLIBCFileGetKeyValue(file.c_str(), key, value, sizeof value, 0) <= 0) {
        return "";
    }
    return value;
}

// The request is SIOCSIFADDR or SIOCSIFNETMASK. A text that is not dotted IPv4 stops before the
// ioctl is issued.
bool SetAddress(int sock, const std::string &interface, unsigned long request,
                const std::string &text) {
    struct ifreq request_record {};
    auto *address = reinterpret_cast<struct sockaddr_in *>(&request_record.ifr_addr);
    address->sin_family = AF_INET;
    if (inet_pton(AF_INET, text.c_str(), &address->sin_addr) != 1) {
        return false;
    }
    // The zero-initialized record supplies the terminator after the copied name.
    std::memcpy(request_record.ifr_name, interface.c_str(), interface.size());
    return ioctl(sock, request, &request_record) == 0;
}

bool SetKey(const std::string &file, const char *key, const char *value) {
    return TLIBCFileSetKeyValue(file.c_str(), key, value, "%s=%s\n") >= 0;
}

} // namespace

std::string DhcpClientPath(const std::string &interface, const char *suffix) {
    return "/etc/dhcpc/dhcpcd-" + interface + suffix;
}

bool IsDhcpInterface(const std::string &interface) {
    return KeyValue(IfcfgPath(interface), "BOOTPROTO") == "dhcp";
}

bool DhcpProbe(TARN_NET_IF_CONF &conf) {
    const std::string interface = conf.szIfName;
    if (!IsInterfaceName(interface) ||
        TLIBCExec(kDhcpClient, "-t", kDhcpWaitSeconds, interface.c_str(), nullptr) != 0) {
        return false;
    }
    const std::string info = DhcpClientPath(interface, ".info");
    const std::string address = KeyValue(info, "IPADDR");
    const std::string mask = KeyValue(info, "NETMASK");
    // An empty address means no lease. Texts too long for the record's fields reject the probe
    // rather than being cut; an empty mask is accepted.
    if (address.empty() || address.size() >= sizeof conf.szAddr ||
        mask.size() >= sizeof conf.szMask) {
        return false;
    }
    std::strcpy(conf.szAddr, address.c_str());
    std::strcpy(conf.szMask, mask.c_str());
    return true;
}

bool ApplyInterfaceConf(const TARN_NET_IF_CONF &conf) {
    const std::string interface = conf.szIfName;
    if (!IsInterfaceName(interface)) {
        return false;
    }
    const std::string file = IfcfgPath(interface);
    std::error_code error;
    // The error code is not checked here; if the directory is still missing, creating the file
    // fails below.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    if (TLIBCFileExist(file.c_str()) != 1 && TLIBCFileTouch(file.c_str()) < 0) {
        return false;
    }
    if (!SetKey(file, "DEVICE", interface.c_str()) || !SetKey(file, "ONBOOT", "yes") ||
        !SetKey(file, "BOOTPROTO", conf.blStatic ? "static" : "dhcp")) {
        return false;
    }
    // For DHCP the old static keys are removed from the file; the live address is left as it is.
    if (!conf.blStatic) {
        return TLIBCFileRemoveKey(file.c_str(), "IPADDR") >= 0 &&
               TLIBCFileRemoveKey(file.c_str(), "NETMASK") >= 0;
    }
    if (!SetKey(file, "IPADDR", conf.szAddr) || !SetKey(file, "NETMASK", conf.szMask)) {
        return false;
    }
    // The file is written before the live interface, so a failed ioctl still leaves the new values
    // in the file.
    tarnsdk::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return sock && SetAddress(sock.get(), interface, SIOCSIFADDR, conf.szAddr) &&
           SetAddress(sock.get(), interface, SIOCSIFNETMASK, conf.szMask);
}

std::optional<bool> OtherInterfaceConnected(const std::string &interface) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir("/sys/class/net"), closedir);
    if (!dir) {
        return std::nullopt;
    }
    int seen = 0;
    while (const struct dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // "." and ".." are not counted. After 32 entries the scan stops and answers false for the
        // interfaces not reached.
        if (++seen > kMostInterfaces) {
            break;
        }
        // The own interface and the loopback are skipped after counting, so they still use up
        // slots.
        if (name == interface || name == "lo") {
            continue;
        }
        std::ifstream state("/sys/class/net/" + name + "/operstate");
        std::string word;
        // Only the exact word "up" counts; states such as "unknown" or "dormant" do not.
        if (state >> word && word == "up") {
            return true;
        }
    }
    return false;
}

bool RestartMediaService() {
    return TLIBCExec(kMediaServiceScript, "restart", nullptr, nullptr, nullptr) == 0;
}

} // namespace tarnwireless::wifi
