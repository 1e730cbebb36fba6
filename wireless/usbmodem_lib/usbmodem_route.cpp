// The default route: whether the dial-up takes it, and the backup and restore of the gateway
// that was in force before.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appliance_net.h"
#include "dial_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnwireless/usbmodem.h"
#include "unique_fd.h"

namespace tarnwireless::usbmodem_lib {

using namespace appliance_net;

namespace {

constexpr int kGatewaySize = 20;

/* First line of a backup file that is a regular file owned by root, opened without following
 * a link: a file anyone could plant in "/tmp" is not trusted. Empty when refused. */
std::string ReadTrustedFirstLine(const std::string &path) {
    tarnsdk::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != 0) {
        return "";
    }
    char buffer[64] = {};
    ssize_t got = read(fd.get(), buffer, sizeof buffer - 1);
    if (got <= 0) {
        return "";
    }
    std::string text(buffer, static_cast<std::size_t>(got));
    return text.substr(0, text.find('\n'));
}

bool Exists(const std::string &path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

} // namespace

int USBModem::SetDefaultRoute(const std::string &defaultGw) {
    if (defaultGw.empty()) {
        TLIBC_LOG_ERR("error on input args, should not be zero size");
        return -1;
    }
    if (TLIBCFileRemoveLine(kPeerFile.c_str(), "nodefaultroute") < 0) {
        TLIBC_LOG_ERR("error on remove line nodefaultroute in /etc/ppp/peers/wvdial");
        return -1;
    }
    if (defaultGw == "true") {
        return 0;
    }
    if (TLIBCFileAddLine(kPeerFile.c_str(), nullptr, "nodefaultroute", 1) != 1) {
        TLIBC_LOG_ERR("error on add line nodefaultroute to /etc/ppp/peers/wvdial");
        return -1;
    }
    return 0;
}

int USBModem::BackupDefaultRoute() {
    char gateway[kGatewaySize] = {};
    if (TARNNetDefaultGatewayGet(gateway, sizeof gateway) != 0) {
        TLIBC_LOG_ERR("Get default gateway failed");
        return -1;
    }
    unlink(kGatewayBackup.c_str());
    if (TLIBCFileTouch(kGatewayBackup.c_str()) != 0) {
        TLIBC_LOG_ERR("Failed to generate gateway backup file (%s), ", kGatewayBackup.c_str());
        return -1;
    }
    if (TLIBCFileAddLine(kGatewayBackup.c_str(), nullptr, gateway, TLIBC_MATCH_INSERT_AFTER) != 1) {
        // Without the stored gateway the route could not be given back: the backup failed.
        TLIBC_LOG_ERR("Failed to store default gateway (%s) to file (%s)", gateway,
                      kGatewayBackup.c_str());
        return -1;
    }
    return 0;
}

int USBModem::RestoreDefaultRoute() {
    if (!Exists(kGatewayBackup)) {
        TLIBC_LOG_ERR("Backup gateway is not existed (%s)", kGatewayBackup.c_str());
        return -1;
    }
    const std::string &source = Exists(kPppoeGatewayBackup) ? kPppoeGatewayBackup : kGatewayBackup;
    std::string gateway = ReadTrustedFirstLine(source);
    if (!BlTLIBIsIpAddr(gateway.c_str())) {
        TLIBC_LOG_ERR("File format error (%s)", source.c_str());
        return -1;
    }
    int result = TARNNetDefaultGatewaySet(gateway.c_str());
    if (result != 0) {
        TLIBC_LOG_ERR("Failed to set default gateway (%s), try default gateway config",
                      gateway.c_str());
        char configured[kGatewaySize] = {};
        if (TARNNetDefaultGatewayGetConf(configured, sizeof configured) != 0) {
            TLIBC_LOG_ERR("Get default gateway failed");
            return result;
        }
        result = TARNNetDefaultGatewaySet(configured);
        if (result != 0) {
            TLIBC_LOG_ERR("Failed to set default gateway (%s), try default gateway config",
                          configured);
        }
    }
    return result;
}

} // namespace tarnwireless::usbmodem_lib
