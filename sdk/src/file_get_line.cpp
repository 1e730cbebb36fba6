// Line readers: TLIBCFileGetLine and TLIBCFileReadLines.
#include <cstring>
#include <string>

#include "arg_check.h"
#include "file_line_match.h"
#include "file_line_reader.h"
#include "file_line_rules.h"
#include "file_stream.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"

extern "C" {

// Returns the matched line's length plus 1, 0 when no line matches, and -1 on error.
// TLIBC_MATCH_LAST picks the last matching line instead of the first.
int TLIBCFileGetLine(const char *szFile, const char *szPattern, char *szLine, int cbLine,
                     int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szPattern, szPattern) ||
        TLIBC_ARG_INVALID(((void *)0) != szLine, szLine) || TLIBC_ARG_INVALID(0 < cbLine, cbLine) ||
        TLIBC_ARG_INVALID(0 <= flags, flags)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile file(std::fopen(szFile, "re"));
        if (!file) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        const tarnsdk::LineMatcher matcher(szPattern, flags);
        std::string found;
        const tarnsdk::LineSearch search = tarnsdk::find_line(
            file.get(), (flags & TLIBC_MATCH_LAST) != 0,
            [&](std::string_view line, std::string *pKept) {
                if (!matcher.matches(line)) {
                    return false;
                }
                // The line end is dropped before the line is kept, so "a=b\n" is returned as "a=b"
                // and needs 4 bytes.
                pKept->assign(tarnsdk::without_line_end(line));
                return true;
            },
            &found);
        if (search == tarnsdk::LineSearch::ReadFailed) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        if (search == tarnsdk::LineSearch::NotFound) {
            TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
            return 0;
        }
        // A match clears the whole buffer, also when the line then does not fit.
        std::memset(szLine, 0, static_cast<size_t>(cbLine));
        const int needed = static_cast<int>(found.size()) + 1;
        // When the line does not fit, the caller's buffer stays all zeros, so it reads as an empty
        // string alongside the -1.
        if (needed > cbLine) {
            TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
            return -1;
        }
        std::memcpy(szLine, found.c_str(), found.size() + 1);
        return needed;
    });
}

// Items keep their line ends, and the result is 0, not a count. A 2500-byte line plus its line end
// yields items of 1023, 1023 and 455 bytes; only the last holds the line end.
int TLIBCFileReadLines(const char *szFile, PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    tarnsdk::UniqueFile file(std::fopen(szFile, "re"));
    if (!file) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // Pieces of at most 1023 bytes: a longer line becomes several items.
    char piece[1024];
    while (std::fgets(piece, sizeof(piece), file.get()) != nullptr) {
        // A failed push returns -1, and the pieces pushed before it stay in the list.
        if (TLIBCSzListPush(ppList, piece) < 0) {
            return -1;
        }
    }
    // fgets returns null both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file.get()) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return -1;
    }
    return 0;
}

} // extern "C"
