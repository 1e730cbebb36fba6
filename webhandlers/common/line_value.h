/* Values that the handlers store as one "key=value" line of a settings file. */
#ifndef TARN_WEBHANDLERS_LINE_VALUE_H
#define TARN_WEBHANDLERS_LINE_VALUE_H

#include <string_view>

namespace webhandlers {

/* True when the text can be stored as a line's value and read back unchanged: no control
 * characters (a line feed would start a new line), no blanks at either end and no enclosing
 * double quotes (both are trimmed away when the line is read). */
bool line_value_storable(std::string_view value);

} // namespace webhandlers

#endif
