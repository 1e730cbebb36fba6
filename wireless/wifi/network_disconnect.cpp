// TARNWirelessNetworkDisconnect_core: leaves the network joined and stops what served it.
#include "tarnwireless/wifi_net.h"

#include "client_files.h"
#include "client_network.h"
#include "interface_state.h"
#include "owned_marker.h"
#include "supplicant_join.h"
#include "unique_fd.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using tarnwireless::wifi::DhcpClientPath;

constexpr int kDhcpClientKillTries = 5;

/* True when the process is a DHCP client: a pid file left behind may name any process since. */
bool IsDhcpClient(int pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    tarnsdk::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[512] = {};
    const ssize_t got = fd ? read(fd.get(), text, sizeof text - 1) : -1;
    if (got <= 0) {
        return false;
    }
    for (ssize_t at = 0; at < got; ++at) {
        text[at] = text[at] == '\0' ? ' ' : text[at];
    }
    return std::strstr(text, "dhcpc") != nullptr;
}

/* Kills the interface's DHCP client; its pid file goes once the client is gone. An unreadable
 * pid file is left alone, and a client that outlives its signal is waited for a bounded time. */
void StopDhcpClient(const std::string &interface) {
    const std::string pidFile = DhcpClientPath(interface, ".pid");
    for (int attempt = 0; attempt < kDhcpClientKillTries; ++attempt) {
        const int pid = TLIBCReadPidFile(pidFile.c_str());
        if (pid < 0) {
            return;
        }
        if (pid == 0 || !IsDhcpClient(pid) || kill(pid, SIGKILL) == 0 || errno == ESRCH) {
            unlink(pidFile.c_str());
            return;
        }
        TLIBC_LOG_ERR("dhcpcd pid[%d] still exists, wait 1 second", pid);
        sleep(1);
    }
}

bool RunCommand(const char *const argv[]) {
    if (TLIBCExecv(argv[0], argv, 1) < 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'", argv[0]);
        return false;
    }
    return true;
}

/* Releases the radio: no network name, no address. */
bool ReleaseRadio(const std::string &interface) {
    const char *const essidOff[] = {"/sbin/iwconfig", interface.c_str(), "essid", "off", nullptr};
    const char *const noAddress[] = {"/sbin/ifconfig", interface.c_str(), "0.0.0.0", nullptr};
    return RunCommand(essidOff) && RunCommand(noAddress);
}

} // namespace

extern "C" int TARNWirelessNetworkDisconnect_core(void) {
    tarnwireless::wifi::RemoveLeftoverMarker(tarnwireless::wifi::kConnectingMarker);
    char info[36];
    if (TARNWirelessCurInfoGet(4, info) != 0) {
        TLIBC_LOG_ERR("Failed to get status of dongle.");
        return -1;
    }
    int status = 0;
    std::memcpy(&status, info, sizeof status);
    if (status != TARN_WIRELESS_NO_ADAPTER && status != TARN_WIRELESS_ASSOCIATED &&
        status != TARN_WIRELESS_ADHOC) {
        return 0;
    }
    unlink(tarnwireless::wifi::kCurrentConnection);
    const std::string interface = TARNWirelessInterfaceGet();
    if (status != TARN_WIRELESS_NO_ADAPTER && !ReleaseRadio(interface)) {
        return -1;
    }
    if (status == TARN_WIRELESS_ADHOC) {
        if (!tarnwireless::wifi::InterfaceDown(interface)) {
            TLIBC_LOG_ERR("Failed to deactivate network interface [%s].", interface.c_str());
            return -1;
        }
        return TARNWirelessOpmodeSet(2);
    }
    if (TLIBCFileExist(tarnwireless::wifi::kSupplicantPid) == 1 &&
        !tarnwireless::wifi::TerminateSupplicant()) {
        return -1;
    }
    unlink(tarnwireless::wifi::kSupplicantConf);
    StopDhcpClient(interface);
    if (TLIBCFileExist(tarnwireless::wifi::kResolvBackup) == 1 &&
        rename(tarnwireless::wifi::kResolvBackup, tarnwireless::wifi::kResolvConf) != 0) {
        TLIBC_LOG_ERR("Failed to rename '%s'", tarnwireless::wifi::kResolvBackup);
        return -1;
    }
    return 0;
}
