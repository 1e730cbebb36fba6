/*
 * Character tests on raw text: IsSIMCode adds a limit of 4 to 8 characters to IsDigits.
 * IsSafeDialValue reads bytes as unsigned, so bytes from 0x80 up pass, and an empty value passes
 * as well.
 */
#include "input_rules.h"

#include <algorithm>

namespace tarnwireless::usbmodem_lib {

bool IsDigits(const std::string &text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSIMCode(const std::string &code) {
    return code.size() >= 4 && code.size() <= 8 && IsDigits(code);
}

bool IsSafeDialValue(const std::string &value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '"' || c == '\'';
    });
}

} // namespace tarnwireless::usbmodem_lib
