// TARNWirelessSetHostAPConf: the hostapd files of the access point's main and guest networks.
#include "tarnwireless/wifi_ap.h"

#include "hostapd_text.h"
#include "interface_state.h"
#include "new_file.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"

#include <optional>
#include <string>
#include <unistd.h>

namespace {

using tarnwireless::wifi::HostapdGuestText;
using tarnwireless::wifi::HostapdMainText;
using tarnwireless::wifi::WriteNewFile;

// Joins the hostapd directory, "hostapd-", the interface and the suffix; for example "wlan0" with
// "-host.conf" gives TARN_HOSTAPD_DIR "/hostapd-wlan0-host.conf". In this file the name has
// already passed IsInterfaceName before it reaches a path.
std::string HostapdPath(const std::string &interface, const char *suffix) {
    return std::string(TARN_HOSTAPD_DIR "/hostapd-") + interface + suffix;
}

// Writes the guest state file first, as one line "enable=yes" or "enable=no" with mode 0644, then
// the guest configuration with mode 0600, since that text can hold a passphrase or key. The first
// failed write returns false and leaves the later file unwritten.
bool WriteGuestFiles(const std::string &interface, const TARN_HOSTAP_CONF &conf,
                     const std::string &guestText) {
    const std::string statePath = HostapdPath(interface, "-guest.info");
    const std::string state = std::string("enable=") + (conf.guestEnable ? "yes" : "no") + "\n";
    if (!WriteNewFile(statePath, state, 0644)) {
        TLIBC_LOG_ERR("Failed to open file [%s]", statePath.c_str());
        return false;
    }
    const std::string guestPath = HostapdPath(interface, "-guest.conf");
    if (!WriteNewFile(guestPath, guestText, 0600)) {
        TLIBC_LOG_ERR("Failed to open file [%s]", guestPath.c_str());
        return false;
    }
    return true;
}

} // namespace

extern "C" int TARNWirelessSetHostAPConf(const char *szIf, const TARN_HOSTAP_CONF *pConf) {
    // Returns 0 on failure and 1 on success. The name check keeps the interface fit to splice into
    // file paths and to match in process command lines.
    if (szIf == nullptr || pConf == nullptr || !tarnwireless::wifi::IsInterfaceName(szIf)) {
        TLIBC_LOG_ERR("Bad parameter.");
        return 0;
    }
    const std::string interface = szIf;
    const std::optional<std::string> mainText = HostapdMainText(interface, *pConf);
    const std::optional<std::string> guestText = HostapdGuestText(*pConf);
    // Guest files are written only when the defaults file has support_pci_wifi=yes. Otherwise a
    // guest text that was refused does not block the main network.
    const bool withGuest =
        TLIBCFileCheckKeyValue("/etc.defaults/tarninfo.conf", "support_pci_wifi", "yes", 0) == 1;
    /* A value that cannot stand on one line is refused before the running network is touched. */
    if (!mainText) {
        return 0;
    }
    if (withGuest && !guestText) {
        TLIBC_LOG_ERR("Failed to set hostapd.conf for Guest Network");
        return 0;
    }
    // A failure to stop hostapd or to bring the interface down is only logged, and the files are
    // still rewritten.
    if (!tarnwireless::wifi::StopHostapdOf(interface)) {
        TLIBC_LOG_ERR("Failed to kill hostapd");
    }
    if (tarnwireless::wifi::InterfaceIsUp(interface) &&
        !tarnwireless::wifi::InterfaceDown(interface)) {
        TLIBC_LOG_ERR("Failed to deactivate network interface [%s].", szIf);
    }
    const std::string mainPath = HostapdPath(interface, "-host.conf");
    // The old main file is removed before the directory is made. WriteNewFile unlinks the path
    // again, so a missing file is fine here.
    unlink(mainPath.c_str());
    // mkdir -p succeeds whether or not the directory already exists.
    if (TLIBCExec("/bin/mkdir", "-p", TARN_HOSTAPD_DIR, nullptr, nullptr) != 0) {
        TLIBC_LOG_ERR("Failed to mkdir %s", TARN_HOSTAPD_DIR);
        return 0;
    }
    // From here on, a failure returns with hostapd stopped and the interface down; this function
    // does not restart either.
    if (!WriteNewFile(mainPath, *mainText, 0600)) {
        return 0;
    }
    if (withGuest && !WriteGuestFiles(interface, *pConf, *guestText)) {
        TLIBC_LOG_ERR("Failed to set hostapd.conf for Guest Network");
        return 0;
    }
    return 1;
}
