/* Names that become part of a network settings file's path or of a line in it. */
#ifndef TARNSDK_NET_CONF_NAME_H
#define TARNSDK_NET_CONF_NAME_H

#include <cstring>
#include <string_view>

#include "conf_field.h"

namespace tarnsdk {

/* An interface or tag name that names a file: not empty, no path separator, not "." or "..",
 * no control characters, and ending within its field. */
inline bool net_file_name(const char *szField, size_t cbField) {
    std::string_view name;
    if (!field_text(szField, cbField, name) || name.empty() || name == "." || name == "..") {
        return false;
    }
    for (unsigned char c : name) {
        if (c == '/' || c < ' ' || c == 0x7f) {
            return false;
        }
    }
    return true;
}

/* A value written into a line: ends within its field and holds no line break. */
inline bool net_line_value(const char *szField, size_t cbField) {
    std::string_view value;
    return field_text(szField, cbField, value) && value.find_first_of("\r\n") == value.npos;
}

} // namespace tarnsdk

#endif
