/* The blank and quote trimming rule shared by the settings readers and the splitters. */
#ifndef TARNSDK_STR_TRIM_H
#define TARNSDK_STR_TRIM_H

#include <string_view>

namespace tarnsdk {

/* Space, tab, CR and LF: nothing else counts as a blank. */
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* The text without leading and trailing blanks and then without one enclosing pair of
 * double quotes. */
std::string_view trim_blanks_and_quotes(std::string_view text);

} // namespace tarnsdk

#endif
