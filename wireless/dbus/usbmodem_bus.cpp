/*
 * Maps integer status codes to bus error names and back, so a failure code survives the trip from
 * service to client. For example, -5 becomes the prefix plus "CodeMinus5", 7 becomes the prefix
 * plus "Code7", and CodeOfErrorName turns each name back into its code.
 */
#include "usbmodem_bus.h"

#include <cstdio>

namespace tarnwireless::dbus {

std::string ErrorNameOfCode(int code) {
    // The code is widened to long before it is negated, so the most negative int still has a
    // printable magnitude wherever long is wider than int.
    return std::string(kErrorPrefix) + (code < 0
                                            ? "CodeMinus" + std::to_string(-static_cast<long>(code))
                                            : "Code" + std::to_string(code));
}

int CodeOfErrorName(const std::string &name) {
    std::string prefix(kErrorPrefix);
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return 1;
    }
    int code = 0;
    int consumed = 0;
    const char *rest = name.c_str() + prefix.size();
    // CodeMinus is tried first because the plain "Code%d" form cannot read "Minus5". The %n end
    // check rejects any trailing text, and "CodeMinus0" fails both forms and yields 1.
    if (std::sscanf(rest, "CodeMinus%d%n", &code, &consumed) == 1 && rest[consumed] == '\0' &&
        code > 0) {
        return -code;
    }
    if (std::sscanf(rest, "Code%d%n", &code, &consumed) == 1 && rest[consumed] == '\0') {
        return code;
    }
    return 1;
}

} // namespace tarnwireless::dbus
