/* Texts held in the fixed-size character fields of the access point records. */
#ifndef TARNWIRELESS_WIFI_FIXED_TEXT_H
#define TARNWIRELESS_WIFI_FIXED_TEXT_H

#include <cstring>
#include <string>

namespace tarnwireless::wifi {

/* The text of a field, up to its terminator or its end when a caller filled it completely. */
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

/* True when the text can stand as the value of one configuration line. */
inline bool FitsOneLine(const std::string &text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace tarnwireless::wifi

#endif
