/* Wire coordinates of the USB modem service and its error names. */
#ifndef TARNWIRELESS_USBMODEM_BUS_H
#define TARNWIRELESS_USBMODEM_BUS_H

#include <string>

namespace tarnwireless::dbus {

inline constexpr const char *kUSBModemService = "com.tarnovel.usbmodem";
inline constexpr const char *kUSBModemInterface = "com.tarnovel.usbmodem";
inline constexpr const char *kUSBModemPath = "/";
inline constexpr const char *kBusDaemonName = "org.freedesktop.DBus";
inline constexpr const char *kBusDaemonPath = "/org/freedesktop/DBus";
inline constexpr const char *kBusDaemonInterface = "org.freedesktop.DBus";

/* Error names carry the code: "<prefix>Code<n>" for positive codes. A bus error name element
 * may not hold "-", so negative codes are sent as "<prefix>CodeMinus<n>". */
inline constexpr const char *kErrorPrefix =
    "org.freedesktop.DBus.GLib.UnmappedError.GTypePrivateDependantsArray.";
std::string ErrorNameOfCode(int code);
/* The code of an error name; 1 when the name carries none. */
int CodeOfErrorName(const std::string &name);

} // namespace tarnwireless::dbus

#endif
