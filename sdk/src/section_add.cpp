// TLIBCFileAddSection: a new section appended at the end of the file, in place.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_stream.h"
#include "section_format.h"
#include "section_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace {

enum class Scan { Absent, Present, Failed };

/* Looks for a header of the section; also tells whether the file ends with a line end (an
 * empty file does not). */
Scan scan_for_section(FILE *stream, const char *szSection, bool &endsWithLineEnd) {
    tarnsdk::LineReader reader(stream);
    endsWithLineEnd = false;
    while (reader.next()) {
        if (tarnsdk::is_header_of(reader.text(), szSection)) {
            return Scan::Present;
        }
        endsWithLineEnd = reader.raw().back() == '\n';
    }
    if (reader.failed()) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return Scan::Failed;
    }
    return Scan::Absent;
}

/* Appends and forces the bytes to disk. A failed append is cut off again, so that a full
 * volume never leaves half a section behind. */
bool append_durably(FILE *stream, const std::string &bytes) {
    int fd = fileno(stream);
    struct stat status {};
    if (fstat(fd, &status) != 0 || std::fseek(stream, 0, SEEK_END) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
        std::fflush(stream) == 0 && fsync(fd) == 0) {
        return true;
    }
    std::clearerr(stream);
    if (ftruncate(fd, status.st_size) == 0) {
        fsync(fd);
    }
    TLIBC_ERR_SET(TLIBC_ERR_WRITE);
    return false;
}

} // namespace

extern "C" int TLIBCFileAddSection(const char *szFile, const char *szSection, PTLIBSZHASH pHash,
                                   const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection) ||
        TLIBC_ARG_INVALID(((void *)0) != pHash, pHash)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile stream(std::fopen(szFile, "a+e"));
        if (!stream) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        bool endsWithLineEnd = false;
        switch (scan_for_section(stream.get(), szSection, endsWithLineEnd)) {
        case Scan::Absent:
            break;
        case Scan::Present:
            return 0;
        case Scan::Failed:
            return -1;
        }
        // The whole text is built (and its format checked) before anything is written.
        std::string section;
        if (!tarnsdk::build_section_text(szSection, pHash, szFormat, section)) {
            return -1;
        }
        std::string bytes = endsWithLineEnd ? section : "\n" + section;
        return append_durably(stream.get(), bytes) ? 1 : -1;
    });
}
