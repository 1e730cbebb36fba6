/* Line rules of sectioned files, on top of the key=value line rules: header lines, the header
 * of one named section, and the entry lines inside a section. */
#ifndef TARNSDK_SECTION_RULES_H
#define TARNSDK_SECTION_RULES_H

#include <string_view>

namespace tarnsdk {

/* "[" first, and "]" as the last byte before trailing blanks (space, tab, LF, VT, FF, CR). */
bool is_section_header(std::string_view text);

/* Exactly "[" name "]" followed by nothing but blanks. */
bool is_header_of(std::string_view text, std::string_view name);

/* Reading a section stops at any line that starts with "[", valid header or not. */
inline bool ends_section_read(std::string_view text) {
    return !text.empty() && text.front() == '[';
}

/* The name inside a header line (is_section_header() holds): the text between its "[" and
 * its last "]". */
std::string_view header_name(std::string_view header);

/* An entry line split at its first "=": trimmed key (never empty) and trimmed value. Comment
 * markers mean nothing inside a section. False for a line that is not an entry. */
bool split_entry(std::string_view text, std::string_view &key, std::string_view &value);

} // namespace tarnsdk

#endif
