// Line editors: TLIBCFileAddLine, TLIBCFileSetLine and TLIBCFileRemoveLine.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "arg_check.h"
#include "file_line_match.h"
#include "file_rewrite.h"
#include "file_write_all.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace {

// SIZE_MAX is used for "no match" because no counted line index reaches it.
constexpr size_t kNoLine = SIZE_MAX;

/* Index of the first (with 0x1 the last) matching line, kNoLine when none; then rewinds so
 * that the copy pass starts at the first line. False (code recorded) on a read error. */
bool find_matching_line(tarnsdk::FileRewrite &rewrite, const char *szPattern, int flags,
                        size_t &index) {
    const tarnsdk::LineMatcher matcher(szPattern, flags);
    index = kNoLine;
    for (size_t line = 0; rewrite.next_line(); ++line) {
        if (matcher.matches(rewrite.text())) {
            index = line;
            if ((flags & TLIBC_MATCH_LAST) == 0) {
                break;
            }
        }
    }
    // Failing to read to the end or to rewind aborts the edit before any line is copied.
    return rewrite.read_to_end() && rewrite.restart();
}

/* The text of a file that holds just this line. */
std::string as_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    // A text that already ends in a line end gets a second one, which adds an empty line to the
    // file.
    line.append(text).push_back('\n');
    return line;
}

/* Appends one line at the end of the file without a temporary file. A failed append is cut
 * off again, so that a full volume never leaves half a line behind. */
int append_line_in_place(const char *szFile, const std::string &line) {
    // O_APPEND makes every write land at the current end of the file. A missing file is created
    // holding just the line instead.
    tarnsdk::UniqueFd fd(open(szFile, O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) {
            return tarnsdk::create_file(szFile, as_line(line)) ? 1 : -1;
        }
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_STAT);
        return -1;
    }
    // The default of a line end means an empty file gets no extra line end. A file ending in "x"
    // without one gets "x\nnew\n" when "new" is appended.
    char last = '\n';
    // pread leaves the file offset alone, and the append flag would place the write at the end in
    // any case.
    if (status.st_size > 0 && pread(fd.get(), &last, 1, status.st_size - 1) != 1) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return -1;
    }
    std::string text;
    if (last != '\n') {
        text.push_back('\n'); // the last line gets its line end first
    }
    text.append(as_line(line));
    if (!tarnsdk::write_all(fd.get(), text) || fsync(fd.get()) != 0) {
        // Cuts the file back to the size seen before writing, removing any partial line. The fsync
        // runs only when the truncation succeeded.
        if (ftruncate(fd.get(), status.st_size) == 0) {
            fsync(fd.get());
        }
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    // Close is checked because it can report a deferred write error even after the fsync
    // succeeded.
    if (fd.close() != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    return 1;
}

} // namespace

extern "C" {

// Returns 1 when the line was written, 0 when a pattern matches no line (the file is left
// unchanged), and -1 on error. Without a pattern the line goes in front of the first line, unless
// TLIBC_MATCH_INSERT_AFTER appends it. With a pattern it goes before the match, or after it with
// that flag.
int TLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szLine, szLine) || TLIBC_ARG_INVALID(0 <= flags, flags)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        const bool after = (flags & TLIBC_MATCH_INSERT_AFTER) != 0;
        if (szPattern == nullptr && after) {
            return append_line_in_place(szFile, szLine);
        }
        // Changes reach the file only through commit(), and every early -1 return leaves commit()
        // uncalled.
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
        switch (rewrite.open(szFile)) {
        case tarnsdk::RewriteStart::Ready:
            break;
        case tarnsdk::RewriteStart::Missing:
            // A missing file is created holding just the line and returns 1, even when a pattern
            // was given.
            return tarnsdk::create_file(szFile, as_line(szLine)) ? 1 : -1;
        case tarnsdk::RewriteStart::Failed:
            return -1;
        }
        size_t position = 0; // without a pattern: in front of the first line
        if (szPattern != nullptr) {
            if (!find_matching_line(rewrite, szPattern, flags, position)) {
                return -1;
            }
            if (position == kNoLine) {
                TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
                return 0;
            }
        }
        // An existing empty file has no lines to visit, so the new line is written after the loop
        // and the file ends up holding just that line.
        bool inserted = false;
        for (size_t line = 0; rewrite.next_line(); ++line) {
            if (line == position && !after) {
                inserted = true;
                if (!rewrite.write_line(szLine)) {
                    return -1;
                }
            }
            if (!rewrite.copy_line()) {
                return -1;
            }
            // With the after rule the new line follows the copied match, so the matched line keeps
            // its place.
            if (line == position && after) {
                inserted = true;
                if (!rewrite.write_line(szLine)) {
                    return -1;
                }
            }
        }
        // The read is finished before the fallback write, so a read error aborts instead of
        // committing a shortened file.
        if (!rewrite.read_to_end() || (!inserted && !rewrite.write_line(szLine))) {
            return -1;
        }
        return rewrite.commit() ? 1 : -1;
    });
}

// Replaces the matched line with szLine; a null szLine deletes it. A missing file is created with
// the line, or empty when szLine is null, and returns 1. No match returns 0 and leaves the file
// unchanged.
int TLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szPattern, szPattern) ||
        TLIBC_ARG_INVALID(0 <= flags, flags)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
        switch (rewrite.open(szFile)) {
        case tarnsdk::RewriteStart::Ready:
            break;
        case tarnsdk::RewriteStart::Missing:
            return tarnsdk::create_file(szFile, szLine != nullptr ? as_line(szLine) : std::string())
                       ? 1
                       : -1;
        case tarnsdk::RewriteStart::Failed:
            return -1;
        }
        size_t position = kNoLine;
        if (!find_matching_line(rewrite, szPattern, flags, position)) {
            return -1;
        }
        if (position == kNoLine) {
            TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
            return 0;
        }
        for (size_t line = 0; rewrite.next_line(); ++line) {
            // With a null szLine the matched line is neither copied nor written, which drops it.
            // Every other line is copied unchanged.
            bool ok = line != position    ? rewrite.copy_line()
                      : szLine != nullptr ? rewrite.write_line(szLine)
                                          : true;
            if (!ok) {
                return -1;
            }
        }
        if (!rewrite.read_to_end()) {
            return -1;
        }
        return rewrite.commit() ? 1 : -1;
    });
}

int TLIBCFileRemoveLine(const char *szFile, const char *szPattern) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szPattern, szPattern)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
        if (!rewrite.open_existing(szFile)) {
            return -1;
        }
        // Every line that holds the pattern (substring rule, comments excepted) goes.
        const tarnsdk::LineMatcher matcher(szPattern, 0);
        // The result is whatever drop_lines reports. Flags 0 means no TLIBC_MATCH_LAST or insert
        // bits take part, so every matching line is treated the same.
        return tarnsdk::drop_lines(rewrite,
                                   [&](std::string_view line) { return matcher.matches(line); });
    });
}

} // extern "C"
