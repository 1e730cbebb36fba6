// Trimming of blanks and one pair of enclosing double quotes.
#include "tarnsdk/str.h"

#include <cstring>

#include "arg_check.h"
#include "str_trim.h"

namespace tarnsdk {

std::string_view trim_blanks_and_quotes(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

} // namespace tarnsdk

extern "C" int TLIBCStrTrimSpace(char *szText, char *szOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szText, szText)) {
        return -1;
    }
    std::string_view trimmed = tarnsdk::trim_blanks_and_quotes(szText);
    char *out = szOut != nullptr ? szOut : szText;
    // In place the kept text moves towards the start, so the ranges may overlap.
    memmove(out, trimmed.data(), trimmed.size());
    out[trimmed.size()] = '\0';
    return static_cast<int>(trimmed.size());
}
