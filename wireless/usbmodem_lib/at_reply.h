/* Cleaning of a raw modem answer: the echo of the command and blank lines dropped, the lines
 * ended by a line feed each. Pure, so that it can be tested and fuzzed on its own. */
#ifndef TARNWIRELESS_AT_REPLY_H
#define TARNWIRELESS_AT_REPLY_H

#include <string>

namespace tarnwireless::usbmodem_lib {

std::string CleanATReply(const std::string &raw, const std::string &command);

/* The command as it may appear in a log line: the arguments of commands that carry a PIN or
 * PUK are replaced by "***". */
std::string RedactATCommand(const std::string &command);

} // namespace tarnwireless::usbmodem_lib

#endif
