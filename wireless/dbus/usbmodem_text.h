/* The texts the USB modem service answers with, and the reading of a SetProfile argument. */
#ifndef TARNWIRELESS_USBMODEM_TEXT_H
#define TARNWIRELESS_USBMODEM_TEXT_H

#include <string>
#include <utility>
#include <vector>

#include "tarnwireless/usbmodem.h"

namespace tarnwireless::dbus {

/* The "usbmodem" JSON text: queries the modem in the order of its lines. */
std::string USBModemText(usbmodem_lib::USBModem &modem);
/* The "profile" JSON text. */
std::string ProfileText(usbmodem_lib::USBModem &modem);
/* The recognised "key=value" lines of a profile argument, in order. A key counts only at the
 * start of its line, so a value holding "number=" never rewrites another key. */
std::vector<std::pair<std::string, std::string>> ProfileAssignments(const std::string &profile);

} // namespace tarnwireless::dbus

#endif
