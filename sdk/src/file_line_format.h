/* Caller-supplied line formats of the key writers: "%s=%s\n" and its variants. */
#ifndef TARNSDK_FILE_LINE_FORMAT_H
#define TARNSDK_FILE_LINE_FORMAT_H

#include <string>

namespace tarnsdk {

inline constexpr const char *kDefaultLineFormat = "%s=%s\n";

/* The format to use, or null (code 0x4000 recorded) when it is not a text with exactly two
 * "%s" conversions (and "%%" escapes only): anything else would read arguments that do not
 * exist. A null format means the default. */
const char *accepted_line_format(const char *szFormat);

/* Formats one line from an accepted format; false (code 0x4000) when formatting fails. */
bool format_line(const char *szFormat, const std::string &key, const char *szValue,
                 std::string &out);

} // namespace tarnsdk

#endif
