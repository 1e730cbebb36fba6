/* Values that travel between settings files and the fixed-size text fields of plain records. */
#ifndef TARNSDK_CONF_FIELD_H
#define TARNSDK_CONF_FIELD_H

#include <cstddef>
#include <cstring>
#include <string_view>

#include "tarnsdk/error.h"

namespace tarnsdk {

/* Copies a value (null: empty) into a field of cbField bytes; false with code 0x0100 when it
 * does not fit, leaving the field empty. */
inline bool copy_field(const char *szValue, char *szField, size_t cbField) {
    std::string_view value(szValue != nullptr ? szValue : "");
    szField[0] = '\0';
    if (value.size() >= cbField) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return false;
    }
    std::memcpy(szField, value.data(), value.size());
    szField[value.size()] = '\0';
    return true;
}

/* The text of a field that must end within its cbField bytes; false when it does not. */
inline bool field_text(const char *szField, size_t cbField, std::string_view &text) {
    size_t length = strnlen(szField, cbField);
    if (length == cbField) {
        return false;
    }
    text = std::string_view(szField, length);
    return true;
}

} // namespace tarnsdk

#endif
