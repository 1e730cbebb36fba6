/* Fixed files of the Wi-Fi client side. */
#ifndef TARNWIRELESS_WIFI_CLIENT_FILES_H
#define TARNWIRELESS_WIFI_CLIENT_FILES_H

namespace tarnwireless::wifi {

constexpr const char *kSupplicantConf = "/usr/tarn/etc/wpa_supplicant.conf";
constexpr const char *kSupplicantPid = "/var/run/wpa_supplicant.pid";
constexpr const char *kCurrentConnection = "/var/tmp/.wireless_current_connection";
constexpr const char *kConnectingMarker = "/var/tmp/.wireless_connecting";
constexpr const char *kResolvConf = "/etc/resolv.conf";
constexpr const char *kResolvBackup = "/etc/resolv.conf.wireless.bak";
// This is a whole shell command line, not a path: it asks wpa_cli to terminate the supplicant and
// discards its output and errors.
constexpr const char *kTerminateSupplicant = "/usr/sbin/wpa_cli terminate > /dev/null 2>&1";

} // namespace tarnwireless::wifi

#endif
