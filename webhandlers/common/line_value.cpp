/*
 * Decides whether a text can be stored as the value of one settings line and read back unchanged.
 */
#include "line_value.h"

namespace webhandlers {

bool line_value_storable(std::string_view value) {
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
        return false;
    }
    // A lone double quote passes, because only a pair of quotes encloses the value.
    return !(value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

} // namespace webhandlers
