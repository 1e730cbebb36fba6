/*
 * Joins a saved network by writing a supplicant configuration, restarting the supplicant on it and
 * polling its status until association completes. Ad hoc networks (opmode 1) go to
 * TARNWirelessAdhocCreate instead. The configuration text is built before anything changes. A
 * running supplicant, shown by its pid file, is ended before the new one starts. The
 * current-connection file is written only after association.
 */
#include "supplicant_join.h"

#include "client_files.h"
#include "current_connection.h"
#include "new_file.h"
#include "supplicant_text.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tarnwireless::wifi {

namespace {

constexpr int kAssociationPolls = 15;
constexpr const char *kStateCommand = "/usr/sbin/wpa_cli status | grep wpa_state";

/* The word after "wpa_state=" in the supplicant's status. */
std::string SupplicantState() {
    // The "e" mode flag opens the pipe close-on-exec. pclose runs when pipe leaves scope, and a
    // failed popen yields an empty state.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(kStateCommand, "re"), pclose);
    char line[256];
    std::string state;
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        char word[64];
        // The last matching line wins. %63s keeps the word within its 64-byte buffer.
        if (std::sscanf(line, " wpa_state=%63s", word) == 1) {
            state = word;
        }
    }
    return state;
}

bool StartSupplicant(const std::string &interface) {
    const char *const argv[] = {"wpa_supplicant", "-Dwext", "-i", interface.c_str(), "-c",
                                kSupplicantConf,  "-B",     "-P", kSupplicantPid,    nullptr};
    // A supplicant that refuses its configuration or the radio exits non-zero at once.
    if (TLIBCExecv("/usr/sbin/wpa_supplicant", argv, 1) != 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'", "/usr/sbin/wpa_supplicant");
        return false;
    }
    return true;
}

bool WaitForAssociation() {
    // Each poll sleeps first, so the wait lasts about 15 seconds before giving up.
    for (int poll = 0; poll < kAssociationPolls; ++poll) {
        sleep(1);
        if (SupplicantState() == "COMPLETED") {
            return true;
        }
    }
    return false;
}

} // namespace

bool TerminateSupplicant() {
    if (TLIBCExec("/bin/sh", "-c", kTerminateSupplicant, nullptr, nullptr) < 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'", kTerminateSupplicant);
        return false;
    }
    return true;
}

int JoinNetwork(const std::string &interface, const TARN_WIRELESS_CONF &conf) {
    if (conf.network.opmode == 1) {
        return TARNWirelessAdhocCreate(&conf);
    }
    // The whole file is made first: a network it cannot describe leaves the running one alone.
    const std::optional<std::string> text = SupplicantConfText(conf);
    if (!text) {
        TLIBC_LOG_ERR("Failed to set [%s]", kSupplicantConf);
        return -1;
    }
    if (!WriteNewFile(kSupplicantConf, *text, 0600)) {
        TLIBC_LOG_ERR("Failed to open file[%s].", kSupplicantConf);
        TLIBC_LOG_ERR("Failed to set [%s]", kSupplicantConf);
        return -1;
    }
    // The supplicant is stopped only when its pid file exists. A failed stop aborts before a
    // second supplicant is started.
    if (TLIBCFileExist(kSupplicantPid) == 1 && !TerminateSupplicant()) {
        return -1;
    }
    if (!StartSupplicant(interface)) {
        return -1;
    }
    if (!WaitForAssociation()) {
        TLIBC_LOG_ERR("Time out to connect AP, kill wpa_supplicant.");
        // Ends the supplicant that timed out so it does not keep trying. Its result is ignored,
        // since -1 is returned either way.
        TerminateSupplicant();
        return -1;
    }
    // Reached only after association. A failure here returns -1 while the supplicant stays
    // connected.
    if (!WriteNewFile(kCurrentConnection, CurrentConnectionText(conf.network), 0644)) {
        TLIBC_LOG_ERR("Failed to record this connection.");
        return -1;
    }
    return 0;
}

} // namespace tarnwireless::wifi
