/* UTF-8 / UTF-16 conversion, upper-casing and the process collator, for the case-insensitive
 * routines of the strings and the containers. Failures set the error code. */
#ifndef TARNSDK_STR_UNICODE_H
#define TARNSDK_STR_UNICODE_H

#include <string>
#include <string_view>

namespace tarnsdk {

/* UTF-8 text to UTF-16; false on invalid input (code 0x8000). */
bool utf8_to_utf16(std::string_view text, std::u16string &out);

/* UTF-8 text to upper-cased UTF-16; false on failure (code set). */
bool utf8_to_upper_utf16(std::string_view text, std::u16string &out);

/* A byte string whose order under plain byte comparison is the case-insensitive order of
 * TLIBCUnicodeUTF8StrCaseCmp; false on failure (code set). */
bool case_collation_key(std::string_view text, std::string &key);

} // namespace tarnsdk

#endif
