// Readers of one key: TLIBCFileGetKeyValue and TLIBCFileCheckKeyValue.
#include <cstring>
#include <string>
#include <strings.h>
#include <syslog.h>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_line_rules.h"
#include "file_stream.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"

extern "C" {

// Returns the bytes the value needs including its terminator, 0 when no line carries the key with
// a value, and -1 on error. A null szValue with cbValue 0 only measures: a value "on" returns 3
// and writes nothing.
int TLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, int cbValue,
                         int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) || TLIBC_ARG_INVALID(0 <= flags, flags) ||
        TLIBC_ARG_INVALID(0 <= cbValue, cbValue) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue || 0 == cbValue, cbValue)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile file(std::fopen(szFile, "re"));
        if (!file) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        // One parser is reused for every line, and each line is parsed again before its key is
        // compared with szKey.
        tarnsdk::LineParser parser;
        std::string found;
        // Lines without a value do not count; the first (or with 0x1 the last) value wins.
        const tarnsdk::LineSearch search = tarnsdk::find_line(
            file.get(), (flags & TLIBC_KEY_LAST) != 0,
            [&](std::string_view line, std::string *pKept) {
                if (!parser.parse(line) || !parser.has_value() || parser.key() != szKey) {
                    return false;
                }
                pKept->assign(parser.value());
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
        // The count includes the terminator, so a value "abc" gives 4 and needs cbValue of at
        // least 4.
        const int needed = static_cast<int>(found.size()) + 1;
        if (szValue != nullptr) {
            // A buffer that is too small gets nothing, and the needed size is not returned here. A
            // measuring call with a null buffer and 0 obtains it.
            if (needed > cbValue) {
                TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
                return -1;
            }
            std::memcpy(szValue, found.c_str(), found.size() + 1);
        }
        return needed;
    });
}

// Returns 1 when the first value of the key equals szWord ignoring case, defaultResult when the
// key has no valued line, and 0 otherwise. A value of 512 bytes or more fails as too small and
// gives 0, not the default.
int TLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szWord,
                           int defaultResult) {
    if (TLIBC_ARG_INVALID(((void *)0) != szWord, szWord)) {
        return 0;
    }
    char value[512];
    int result = TLIBCFileGetKeyValue(szFile, szKey, value, sizeof(value), 0);
    if (result == 0) {
        return defaultResult;
    }
    if (result < 0) {
        // The failure is logged at debug level only, and the caller sees a plain 0.
        syslog(LOG_DEBUG, "%s:%d TLIBCFileGetKeyValue(%s) failed " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, szKey != nullptr ? szKey : "(null)", TLIBC_ERR_POS_ARGS);
        return 0;
    }
    return strcasecmp(value, szWord) == 0 ? 1 : 0;
}

} // extern "C"
