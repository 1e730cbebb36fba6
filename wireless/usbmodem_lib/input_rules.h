/* Checks of the words that reach an AT command line, the dialer's arguments or a file path. */
#ifndef TARNWIRELESS_INPUT_RULES_H
#define TARNWIRELESS_INPUT_RULES_H

#include <string>

namespace tarnwireless::usbmodem_lib {

/* A PIN or PUK: 4 to 8 decimal digits. */
bool IsSIMCode(const std::string &code);
/* A non-empty run of decimal digits (IMSI, tty number). */
bool IsDigits(const std::string &text);
/* A value that may stand in one AT line or one dialer argument: no quote, no line break, no
 * other control character. */
bool IsSafeDialValue(const std::string &value);

} // namespace tarnwireless::usbmodem_lib

#endif
