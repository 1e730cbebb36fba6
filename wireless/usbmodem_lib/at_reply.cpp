/*
 * Cleans modem answers for callers and masks PIN-bearing commands for logs. CleanATReply drops
 * every line that contains the command text or starts with a carriage return, and stops at the
 * first empty line.
 */
#include "at_reply.h"

namespace tarnwireless::usbmodem_lib {

std::string CleanATReply(const std::string &raw, const std::string &command) {
    std::string reply;
    std::string::size_type start = 0;
    // Example: "AT+CGMM\r\r\nTM-3G\r\n\r\nOK\r\n" gives "TM-3G\nOK\n", since the echo and the lone
    // \r line are dropped; text after the last line feed is never used.
    for (std::string::size_type end = raw.find('\n'); end != std::string::npos;
         start = end + 1, end = raw.find('\n', start)) {
        std::string line = raw.substr(start, end - start);
        if (line.empty()) {
            break;
        }
        if (line.find(command) != std::string::npos || line[0] == '\r') {
            continue;
        }
        std::string::size_type cr = line.find('\r');
        if (cr == std::string::npos) {
            line.push_back('\n');
        } else {
            line[cr] = '\n';
        }
        reply += line;
    }
    return reply;
}

std::string RedactATCommand(const std::string &command) {
    for (const char *secretCommand :
         {"AT+CPIN=", "AT+CPWD=", "AT+CLCK=\"SC\",0", "AT+CLCK=\"SC\",1"}) {
        std::string prefix(secretCommand);
        if (command.compare(0, prefix.size(), prefix) == 0) {
            return prefix + "***";
        }
    }
    return command;
}

} // namespace tarnwireless::usbmodem_lib
