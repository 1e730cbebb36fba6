// Line pattern matching under the match flags.
#include "file_line_match.h"

#include "arg_check.h"
#include "file_line_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"
#include "tarnsdk/str.h"

namespace tarnsdk {

namespace {

/* Upper-cases UTF-8 text into out; false when the text cannot be converted. */
bool utf8_upper(std::string_view text, std::string &out) {
    // The converter takes a C string, and a string_view need not end in NUL, so a terminated copy
    // is made.
    std::string source(text);
    out.resize(source.size() + 1);
    int length = TLIBCUnicodeUTF8StrUpper(source.c_str(), out.data(), static_cast<int>(out.size()));
    // A result at or above the buffer size is taken as the length the text needs (one byte is kept
    // for the terminator); the buffer is grown to that length plus one and the text converted
    // again.
    if (length >= static_cast<int>(out.size())) {
        // Upper-casing may lengthen the text (a sharp s becomes two letters).
        out.resize(static_cast<size_t>(length) + 1);
        length = TLIBCUnicodeUTF8StrUpper(source.c_str(), out.data(), static_cast<int>(out.size()));
    }
    // A negative result is a conversion failure, so the text is reported as not convertible.
    if (length < 0) {
        rethrow_out_of_memory(); // not a text that cannot be converted
        return false;
    }
    if (length >= static_cast<int>(out.size())) {
        return false;
    }
    out.resize(static_cast<size_t>(length));
    return true;
}

} // namespace

// Under TLIBC_MATCH_NOCASE the pattern is upper-cased once here. If that fails, valid_ stays false
// and every call to matches returns false.
LineMatcher::LineMatcher(std::string_view pattern, int flags) : pattern_(pattern), flags_(flags) {
    if ((flags_ & TLIBC_MATCH_NOCASE) != 0) {
        std::string upper;
        valid_ = utf8_upper(pattern, upper);
        pattern_ = std::move(upper);
    }
}

// The line is upper-cased into the mutable upperLine_, so the buffer is reused from one call to
// the next.
bool LineMatcher::matches(std::string_view line) const {
    if (!valid_ || is_comment_line(line)) {
        return false;
    }
    if ((flags_ & TLIBC_MATCH_NOCASE) != 0) {
        if (!utf8_upper(line, upperLine_)) {
            return false;
        }
        line = upperLine_;
    }
    bool prefix = (flags_ & TLIBC_MATCH_PREFIX) != 0;
    bool suffix = (flags_ & TLIBC_MATCH_SUFFIX) != 0;
    // With neither flag set, the pattern may stand anywhere, line end included. The suffix test
    // ignores a final "\n": pattern "ab" matches "xab\n" under TLIBC_MATCH_SUFFIX.
    if (!prefix && !suffix) {
        return line.find(pattern_) != std::string_view::npos;
    }
    return (!prefix || line.starts_with(pattern_)) &&
           (!suffix || without_line_end(line).ends_with(pattern_));
}

} // namespace tarnsdk

// Gives 1 for a match and 0 otherwise. It gives -1 for a null line or pattern or for negative
// flags, and -1 is also handed to no_throw as its failure result.
extern "C" int TLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szLine, szLine) ||
        TLIBC_ARG_INVALID(((void *)0) != szPattern, szPattern) ||
        TLIBC_ARG_INVALID(0 <= flags, flags)) {
        return -1;
    }
    return tarnsdk::no_throw(
        -1, [&] { return tarnsdk::LineMatcher(szPattern, flags).matches(szLine) ? 1 : 0; });
}
