// Dial-up: the dialer started in the background with an argument list, the link followed
// through its pid file and its log, and the disconnect.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "appliance_net.h"
#include "dial_settings.h"
#include "input_rules.h"
#include "net_status.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnwireless/usbmodem.h"
#include "unique_fd.h"

namespace tarnwireless::usbmodem_lib {

namespace {

/* True when the process is the dialer: a pid file may outlive its process, and the id may
 * since belong to any other program. */
bool IsDialerProcess(int pid) {
    // Zero and negative ids never count as the dialer.
    if (pid < 1) {
        return false;
    }
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string program;
    // The first NUL-separated word of cmdline is the program as started; a missing process gives
    // an empty string and so false.
    std::getline(cmdline, program, '\0');
    return program == kDialer;
}

// NetConnect builds this only from an all-digit IMSI, so the name stays a plain file in the
// folder.
std::string DialerLogPath(const std::string &imsi) {
    return kUsbModemDir + "/wvdial.log." + imsi;
}

} // namespace

void USBModem::SetPidFilePath() {
    pidFile_ = kUsbModemDir + "/usbmodem.pid." + std::to_string(ifid_);
}

// Needs a pid file path, a live process for its id, and that process being the dialer.
bool USBModem::DialerRunning() {
    return !pidFile_.empty() && TLIBCProcAliveByPidFile(pidFile_.c_str()) == 1 &&
           IsDialerProcess(TLIBCReadPidFile(pidFile_.c_str()));
}

void USBModem::InsertPPPModules() {
    for (const char *module : {"slhc", "ppp_generic", "ppp_async"}) {
        std::string line =
            std::string("/sbin/insmod /lib/modules/") + module + ".ko 1>/dev/null 2>&1";
        if (system(line.c_str()) != 0) {
            // Already loaded, or built into the kernel: the dialer reports real failures.
        }
    }
}

int USBModem::BackgroundExec(const std::string &path, const std::string &a1, const std::string &a2,
                             const std::string &a3, const std::string &a4, const std::string &a5,
                             const std::string &a6, const std::string &a7,
                             const std::string &pidFile, const std::string &logFile) {
    // Seven caller arguments, three fixed dialer options and the closing null make up the exec
    // list.
    const char *argv[] = {path.c_str(),      a1.c_str(),         a2.c_str(),      a3.c_str(),
                          a4.c_str(),        a5.c_str(),         a6.c_str(),      a7.c_str(),
                          "Dial Attempts=1", "Auto Reconnect=1", "Stupid Mode=1", nullptr};
    int forked = TLIBCProcForkChildNoWait();
    if (forked < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return -1;
    }
    // The parent returns 1 at once; the child carries on below and never returns.
    if (forked > 0) {
        return 1;
    }
    // O_CLOEXEC closes this descriptor at exec, while the stderr copy made by dup2 stays open for
    // the dialer.
    int log = open(logFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    TLIBCProcPidFileCreate(pidFile.c_str());
    if (log >= 0) {
        dup2(log, STDERR_FILENO);
    }
    TLIBCFileCloseLock();
    // A new session detaches the dialer from the caller's terminal and process group.
    setsid();
    execv(path.c_str(), const_cast<char *const *>(argv));
    // This is reached only if execv fails, so the child never runs on inside the caller's code.
    abort();
}

int USBModem::NetConnect() {
    newPlugIn_ = false;
    const char *failure = nullptr;
    bool err = false;
    std::string apn;
    std::string phone;
    std::string user;
    std::string pass;
    std::string defaultGw;
    UpdateSIMStatus();
    // Each check runs only when all before it passed, and any SIM status other than 0 stops at the
    // first.
    if (simStatus_ != 0) {
        failure = "Net connect failed: PIN is not ready";
    } else if (!IsNetDisconnected(err)) {
        TLIBC_LOG_ERR("%s is not disconnected", GetDevId().c_str());
        ++connectFailedAttempt_;
        return -1;
    } else if (connectNode_.empty()) {
        failure = "error on setting connect device node while connection";
    } else if (InitProfile() != 0) {
        failure = "Net connect error: profile init failed";
    } else {
        // A profile APN wins; otherwise the APN the modem reports is used.
        apn = GetProfileAPN(err);
        if (apn.empty()) {
            apn = GetDefaultAPN(err);
        }
        phone = GetProfilePhone(err);
        user = GetProfileUsername(err);
        pass = GetProfilePassword(err);
        defaultGw = GetProfileDefaultGW(err);
        // Empty profile values fall back: the phone to "*99#", and the user and password to
        // PlaceholderCredential.
        if (phone.empty()) {
            phone = "*99#";
        }
        if (user.empty()) {
            user = PlaceholderCredential();
        }
        if (pass.empty()) {
            pass = PlaceholderCredential();
        }
        if (!IsSafeDialValue(apn) || !IsSafeDialValue(phone) || !IsSafeDialValue(user) ||
            !IsSafeDialValue(pass)) {
            // A stored value changed behind the library's back: it never reaches the dialer.
            failure = "Net connect error: refused value in profile";
        } else if (SetDefaultRoute(defaultGw) != 0) {
            failure = "Net connect error: failed on set default route";
        } else if (err) {
            failure = "Net connect error: failed on get value from profile";
        }
    }
    if (failure == nullptr) {
        InsertPPPModules();
        SetPidFilePath();
        // The route is backed up only when the profile's default gateway value is "true";
        // NetDisconnect restores it under the same test.
        if (defaultGw == "true" && BackupDefaultRoute() != 0) {
            failure = "Backup default route failed";
        }
    }
    std::string logFile;
    if (failure == nullptr) {
        bool imsiErr = false;
        std::string imsi = GetIMSI(imsiErr);
        if (imsiErr || !IsDigits(imsi)) {
            failure = "Error on getting IMSI for log file";
        } else {
            logFile = DialerLogPath(imsi);
            // The old log is removed and a new empty one created, so AssignConnectInfo reads only
            // this attempt; a failed create is logged and dialing goes on.
            unlink(logFile.c_str());
            tarnsdk::UniqueFd created(
                open(logFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!created) {
                TLIBC_LOG_ERR("Error on init logfile %s, but continue", logFile.c_str());
            }
        }
    }
    // busy_ is set just below and cleared by UpdateNetStatus once the link settles, so a second
    // connect while dialing fails here.
    if (failure == nullptr && busy_) {
        failure = "error on connection establish when busy";
    }
    if (failure != nullptr) {
        TLIBC_LOG_ERR("%s", failure);
        ++connectFailedAttempt_;
        return -1;
    }
    busy_ = true;
    int started = BackgroundExec(kDialer, "Init1=ATZ", "Init2=AT+CGDCONT=1,\"ip\",\"" + apn + "\"",
                                 "Baud=460800", "Phone=" + phone, "Modem=" + connectNode_,
                                 "Username=" + user, "Password=" + pass, pidFile_, logFile);
    // Only 1 means the dialer was started; -1 from a failed fork counts as a failed attempt.
    if (started != 1) {
        ++connectFailedAttempt_;
    }
    return started;
}

int USBModem::NetDisconnect() {
    newPlugIn_ = false;
    SetPidFilePath();
    if (TLIBCFileExist(pidFile_.c_str()) != 1) {
        TLIBC_LOG_ERR("failed on disconnect, cannot find pidfile %s", pidFile_.c_str());
        return -1;
    }
    // The pid must still belong to the dialer before SIGTERM is sent; otherwise the pid file stays
    // in place.
    if (!IsDialerProcess(TLIBCReadPidFile(pidFile_.c_str())) ||
        TLIBCProcSignalByPidFile(pidFile_.c_str(), SIGTERM) != 0) {
        TLIBC_LOG_ERR("failed on disconnect with sending signal %d with pidfile %s", SIGTERM,
                      pidFile_.c_str());
        return -1;
    }
    // After the signal, the pid file, interface name and address are dropped, so GetLinkStats
    // finds no dialer.
    unlink(pidFile_.c_str());
    pidFile_.clear();
    netIfName_.clear();
    localIP_.clear();
    bool err = false;
    std::string defaultGw = GetProfileDefaultGW(err);
    if (err) {
        TLIBC_LOG_ERR("Net connect error: failed on get value(defaultroute) from profile");
        return -1;
    }
    if (defaultGw == "true" && RestoreDefaultRoute() != 0) {
        TLIBC_LOG_ERR("routing table is losing default gateway");
        return -1;
    }
    return 0;
}

int USBModem::UpdateIP() {
    // With no interface known yet, there is nothing to refresh.
    if (netIfName_.empty()) {
        return 0;
    }
    std::string address;
    int found = appliance_net::TARNNetIFGetInfo(netIfName_, address);
    if (found < 0) {
        localIP_.clear();
        TLIBC_LOG_ERR("error on updating ip for if %s", netIfName_.c_str());
        return -1;
    }
    // A positive result means the interface has an address and 0 leaves the address empty; a
    // negative result above clears it and fails.
    localIP_ = found > 0 ? address : std::string();
    return 0;
}

int USBModem::GetLinkStats() {
    if (pidFile_.empty()) {
        SetPidFilePath();
    }
    // With the dialer alive, a known interface and address give CONNECTED. Losing them after
    // CONNECTED or RECONNECTING gives RECONNECTING, and never having connected gives CONNECTING.
    if (DialerRunning()) {
        if (UpdateIP() != 0) {
            TLIBC_LOG_ERR("failed to update ip");
        }
        if (!netIfName_.empty() && !localIP_.empty()) {
            netStatus_ = NET_STATUS_CONNECTED;
        } else if (netStatus_ == NET_STATUS_CONNECTED || netStatus_ == NET_STATUS_RECONNECTING) {
            netStatus_ = NET_STATUS_RECONNECTING;
        } else {
            netStatus_ = NET_STATUS_CONNECTING;
        }
    } else {
        // With the dialer gone, the status is DISCONNECTED when no connect has failed since the
        // last success, and LOST otherwise.
        netStatus_ = connectFailedAttempt_ == 0 ? NET_STATUS_DISCONNECTED : NET_STATUS_LOST;
    }
    return 0;
}

bool USBModem::IsNetDisconnected(bool &err) {
    if (GetLinkStats() != 0) {
        TLIBC_LOG_ERR("failed on getting link stats");
        err = true;
        return false;
    }
    if (netStatus_ == NET_STATUS_DISCONNECTED || netStatus_ == NET_STATUS_LOST) {
        return true;
    }
    // A status outside the enum span from CONNECTED to RECONNECTING sets err.
    if (netStatus_ < NET_STATUS_CONNECTED || netStatus_ > NET_STATUS_RECONNECTING) {
        err = true;
    }
    return false;
}

std::string USBModem::GetNetStatus(bool &err) {
    if (GetLinkStats() != 0) {
        err = true;
        return "";
    }
    return NetStatusText(netStatus_);
}

// This and GetNetLocalIP answer from the last GetLinkStats and stay empty unless it found
// CONNECTED.
std::string USBModem::GetNetIFName(bool &) {
    return netStatus_ == NET_STATUS_CONNECTED ? netIfName_ : std::string();
}

std::string USBModem::GetNetLocalIP(bool &) {
    return netStatus_ == NET_STATUS_CONNECTED ? localIP_ : std::string();
}

int USBModem::AssignConnectInfo() {
    std::string path = DialerLogPath(imsi_);
    if (access(path.c_str(), F_OK) != 0) {
        TLIBC_LOG_ERR("Error on file %s, not exist", path.c_str());
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TLIBC_LOG_ERR("Error on file open: %s", path.c_str());
        return -1;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    std::string log = whole.str();
    // An empty log, or one without the secondary DNS line, means still negotiating (2).
    // "Disconnecting" anywhere means the attempt ended (-1), and the DNS line means up (1).
    if (log.empty()) {
        return 2;
    }
    if (log.find("Disconnecting") != std::string::npos) {
        return -1;
    }
    if (log.find("secondary DNS address") == std::string::npos) {
        return 2;
    }
    std::string::size_type marker = log.find("Using interface");
    if (marker != std::string::npos) {
        // The interface is the first word after the marker: "Using interface ppp0" gives "ppp0".
        // Without the marker, netIfName_ keeps its old value.
        std::istringstream words(log.substr(marker + std::string("Using interface").size()));
        std::string name;
        words >> name;
        netIfName_ = name;
    }
    return 1;
}

int USBModem::UpdateNetStatus() {
    if (GetLinkStats() != 0) {
        TLIBC_LOG_ERR("failed on getting link stats");
        return -1;
    }
    // Returns 1 once the link has settled, 2 while connecting and -1 on error.
    switch (netStatus_) {
    case NET_STATUS_CONNECTED:
        // A success resets the failure count, so a later drop reads as DISCONNECTED rather than
        // LOST.
        connectFailedAttempt_ = 0;
        busy_ = false;
        return 1;
    case NET_STATUS_RECONNECTING:
    case NET_STATUS_DISCONNECTED:
    case NET_STATUS_LOST:
        busy_ = false;
        return 1;
    case NET_STATUS_CONNECTING:
        // A log that shows the dialer quitting, or a missing log, stops the dialer; the next call
        // then finds no dialer running.
        if (AssignConnectInfo() == -1) {
            NetDisconnect();
        }
        return 2;
    default:
        TLIBC_LOG_ERR("unexpected result of net stats");
        return -1;
    }
}

} // namespace tarnwireless::usbmodem_lib
