// Check and use of the caller's line format.
#include "file_line_format.h"

#include <cstdio>

#include "tarnsdk/error.h"

namespace tarnsdk {

// Walks the format counting "%s" conversions; any other conversion sets the error and gives null.
// For example, "%s=%s\n" counts two and is accepted, "%%s" counts none because "%%" is an escape
// followed by a plain "s", and "%d" is refused.
const char *accepted_line_format(const char *szFormat) {
    if (szFormat == nullptr) {
        return kDefaultLineFormat;
    }
    int strings = 0;
    for (const char *cursor = szFormat; *cursor != '\0'; ++cursor) {
        if (*cursor != '%') {
            continue;
        }
        // Steps onto the conversion letter, so "%%" is consumed whole. A trailing lone "%" lands
        // on the terminator, which is refused before the loop's own increment could pass it.
        ++cursor;
        if (*cursor == 's') {
            ++strings;
        } else if (*cursor != '%') {
            TLIBC_ERR_SET(TLIBC_ERR_LINE_FORMAT);
            return nullptr;
        }
    }
    if (strings != 2) {
        TLIBC_ERR_SET(TLIBC_ERR_LINE_FORMAT);
        return nullptr;
    }
    return szFormat;
}

bool format_line(const char *szFormat, const std::string &key, const char *szValue,
                 std::string &out) {
    // A null buffer with size zero only measures the output. The format was accepted beforehand,
    // so its two "%s" take exactly key and value.
    int length = std::snprintf(nullptr, 0, szFormat, key.c_str(), szValue);
    if (length < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_LINE_FORMAT);
        return false;
    }
    // The extra byte holds the terminator that snprintf writes; the next resize drops it again.
    out.resize(static_cast<size_t>(length) + 1);
    std::snprintf(out.data(), out.size(), szFormat, key.c_str(), szValue);
    out.resize(static_cast<size_t>(length));
    return true;
}

} // namespace tarnsdk
