// Header and entry lines of sectioned files.
#include "section_rules.h"

#include "arg_check.h"
#include "str_trim.h"
#include "tarnsdk/section.h"

namespace tarnsdk {

namespace {

// These are the six whitespace bytes of isspace() in the C locale. Only trailing ones are removed
// from headers.
bool is_header_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_header_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// Leading blanks are not trimmed, so " [a]" is not a header, while "[]" is a header with an empty
// name.
bool is_section_header(std::string_view text) {
    std::string_view trimmed = without_trailing_blanks(text);
    return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

// For name "net", "[net]  \r\n" trims to 5 bytes, which is 3+2, so it matches. "[ net]" does not
// match.
bool is_header_of(std::string_view text, std::string_view name) {
    std::string_view trimmed = without_trailing_blanks(text);
    return trimmed.size() == name.size() + 2 && trimmed.front() == '[' && trimmed.back() == ']' &&
           trimmed.substr(1, name.size()) == name;
}

// The name ends at the last "]", so "[net] \n" gives "net" and "[a]b]" gives "a]b".
std::string_view header_name(std::string_view header) {
    // A header starts with "[" and has a "]" after it.
    return header.substr(1, header.rfind(']') - 1);
}

// The split is at the first "=", so values may contain "=": "a = b=c" gives key "a" and value
// "b=c", after trim_blanks_and_quotes(). "=x" is refused because its key is empty.
bool split_entry(std::string_view text, std::string_view &key, std::string_view &value) {
    size_t separator = text.find('=');
    if (separator == std::string_view::npos) {
        return false;
    }
    key = trim_blanks_and_quotes(text.substr(0, separator));
    value = trim_blanks_and_quotes(text.substr(separator + 1));
    return !key.empty();
}

} // namespace tarnsdk

extern "C" {

// Returns -1 for a null line, else 1 or 0.
int TLIBCFileIsSection(const char *szLine) {
    if (TLIBC_ARG_INVALID(((void *)0) != szLine, szLine)) {
        return -1;
    }
    return tarnsdk::is_section_header(szLine) ? 1 : 0;
}

int TLIBCFileMatchSection(const char *szLine, const char *szSection) {
    if (TLIBC_ARG_INVALID(((void *)0) != szLine, szLine) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection)) {
        return -1;
    }
    return tarnsdk::is_header_of(szLine, szSection) ? 1 : 0;
}

} // extern "C"
