// Writers of one key: TLIBCFileSetKeyValue and TLIBCFileRemoveKey.
#include <cstring>
#include <string>

#include "arg_check.h"
#include "file_line_format.h"
#include "file_line_rules.h"
#include "file_rewrite.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"

extern "C" {

// Returns 1 when the key's line is written and -1 on any failure. If the file is missing, it is
// created holding just that one line. Otherwise the file is rewritten: the first line whose key
// matches takes the new value, later lines with that key are left out, and if no line matched, the
// line is added at the end.
int TLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                         const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue, szValue)) {
        return -1;
    }
    // A line end inside the key or value would smuggle further lines into the file.
    if (TLIBC_ARG_INVALID(((void *)0) == std::strchr(szKey, '\n'), szKey) ||
        TLIBC_ARG_INVALID(((void *)0) == std::strchr(szValue, '\n'), szValue)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // A format that accepted_line_format turns down comes back as null, and the call then
        // fails before the file is touched.
        const char *format = tarnsdk::accepted_line_format(szFormat);
        if (format == nullptr) {
            return -1;
        }
        std::string line;
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_WRITE);
        switch (rewrite.open(szFile)) {
        case tarnsdk::RewriteStart::Ready:
            break;
        case tarnsdk::RewriteStart::Missing:
            // A missing file is not an error: it is created with the single formatted line, built
            // from the key exactly as the caller passed it.
            return tarnsdk::format_line(format, szKey, szValue, line) &&
                           tarnsdk::create_file(szFile, line)
                       ? 1
                       : -1;
        case tarnsdk::RewriteStart::Failed:
            return -1;
        }
        tarnsdk::LineParser parser;
        bool written = false;
        while (rewrite.next_line()) {
            // A line that does not parse (a comment, a blank line) or that holds another key is
            // copied through byte for byte.
            if (!parser.parse(rewrite.text()) || parser.key() != szKey) {
                if (!rewrite.copy_line()) {
                    return -1;
                }
                continue;
            }
            // Once the value is written, any further line with the same key is skipped rather than
            // copied. For example, lines "a=1", "a=2" with value 3 become the single line "a=3".
            if (written) {
                continue; // a later duplicate of the key is dropped
            }
            // The line keeps its own spelling of the key (blanks, quotes) in front of "=".
            if (!tarnsdk::format_line(format, std::string(parser.key_source()), szValue, line) ||
                !rewrite.write(line)) {
                return -1;
            }
            written = true;
        }
        // A failure reported here returns -1 before commit, so a partly read file is never
        // committed.
        if (!rewrite.read_to_end()) {
            return -1;
        }
        // No line held the key, so its line is added after start_line, built from the caller's
        // spelling of the key.
        if (!written) {
            if (!tarnsdk::format_line(format, szKey, szValue, line) || !rewrite.start_line() ||
                !rewrite.write(line)) {
                return -1;
            }
        }
        return rewrite.commit() ? 1 : -1;
    });
}

// Returns drop_lines's result. Unlike the setter, a missing file is a failure here, because
// open_existing is used.
int TLIBCFileRemoveKey(const char *szFile, const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_WRITE);
        if (!rewrite.open_existing(szFile)) {
            return -1;
        }
        tarnsdk::LineParser parser;
        // The predicate is true for every line whose parsed key matches, so each duplicate of the
        // key is removed, not only the first.
        return tarnsdk::drop_lines(rewrite, [&](std::string_view line) {
            return parser.parse(line) && parser.key() == szKey;
        });
    });
}

} // extern "C"
