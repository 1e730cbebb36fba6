// Key part, value part and trimming of settings lines; the key test built on them.
#include "file_line_rules.h"

#include "arg_check.h"
#include "str_trim.h"
#include "tarnsdk/file.h"

namespace tarnsdk {

bool LineParser::parse(std::string_view text) {
    keySource_ = {};
    key_ = {};
    valuePart_ = {};
    if (is_comment_line(text)) {
        return false;
    }
    // Leading "=" are skipped: the key is what stands between them and the next "=".
    size_t keyStart = text.find_first_not_of('=');
    if (keyStart == std::string_view::npos) {
        keyStart = text.size();
    }
    size_t separator = text.find('=', keyStart);
    if (separator == std::string_view::npos) {
        key_ = trim_blanks_and_quotes(text.substr(keyStart));
        keySource_ = without_line_end(text.substr(keyStart));
        if (!keySource_.empty() && keySource_.back() == '\r') {
            keySource_.remove_suffix(1);
        }
        return true;
    }
    key_ = trim_blanks_and_quotes(text.substr(keyStart, separator - keyStart));
    keySource_ = text.substr(keyStart, separator - keyStart);
    valuePart_ = without_line_end(text.substr(separator + 1));
    return true;
}

std::string_view LineParser::value() const {
    return trim_blanks_and_quotes(valuePart_);
}

} // namespace tarnsdk

extern "C" int TLIBCFileLineKeyMatch(const char *szLine, const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != szLine, szLine) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey)) {
        return -1;
    }
    tarnsdk::LineParser parser;
    return parser.parse(szLine) && parser.key() == szKey ? 1 : 0;
}
