/* Fixed paths of the dial-up and the placeholder credential setting. */
#ifndef TARNWIRELESS_DIAL_SETTINGS_H
#define TARNWIRELESS_DIAL_SETTINGS_H

#include <string>

namespace tarnwireless::usbmodem_lib {

inline const std::string kUsbModemDir = "/var/lib/usbmodem";
inline const std::string kDialer = "/usr/tarn/bin/wvdial";
inline const std::string kPeerFile = "/etc/ppp/peers/wvdial";
inline const std::string kGatewayBackup = "/etc/ppp/usbmodem_backup_gw";
inline const std::string kPppoeGatewayBackup = "/tmp/pppoe_gw_backup";
inline const std::string kOperatorList = "/usr/tarn/etc/usbmodem/wcdma_list.json";
inline const char *const kProfileSection = "USBModem Profile";
inline const char *const kProfileLineFormat = "%s=%s\n";

/* User name and password dialled when the profile has none: the setting
 * "usbmodem_dial_credential" of "/etc/tarninfo.conf" (else "/etc.defaults/tarninfo.conf"),
 * "guest" when neither has it. */
std::string PlaceholderCredential();

} // namespace tarnwireless::usbmodem_lib

#endif
