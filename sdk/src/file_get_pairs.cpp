// Readers into a string hash: TLIBCFileGetKeys and TLIBCFileGetPair.
#include <cstring>
#include <string>
#include <syslog.h>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_line_rules.h"
#include "file_stream.h"
#include "str_nothrow.h"
#include "szlist_block.h"
#include "tarnsdk/file.h"
#include "tarnsdk/str.h"

namespace {

/* The hash to fill: the caller's, or a new one stored in the caller's pointer. */
bool ensure_hash(PTLIBSZHASH *ppHash) {
    // A hash allocated here belongs to the caller through *ppHash, also when the later reading
    // fails. False comes only from a null allocation.
    if (*ppHash == nullptr) {
        *ppHash = TLIBCSzHashAlloc(0);
    }
    return *ppHash != nullptr;
}

/* Key and value of one line split at the first field of the separator set (leading
 * separators skipped); false for lines with no separator after the key or an empty key. */
bool split_at_separator(std::string &line, const char *szSep, std::string_view &key,
                        std::string_view &value) {
    // Works inside the caller's own copy in line. The returned key and value views point into that
    // buffer and stay valid only while it is unchanged.
    char *cursor = line.data();
    char *field = TLIBCStrSepNonEmpty(&cursor, szSep);
    if (field == nullptr || cursor == nullptr) {
        return false;
    }
    // The key must be non-empty after trimming, but the value may trim to length 0. So a line
    // "key=" is accepted with an empty value.
    int keyLength = TLIBCStrTrimSpace(field, nullptr);
    int valueLength = TLIBCStrTrimSpace(cursor, nullptr);
    if (keyLength <= 0 || valueLength < 0) {
        return false;
    }
    key = {field, static_cast<size_t>(keyLength)};
    value = {cursor, static_cast<size_t>(valueLength)};
    return true;
}

} // namespace

extern "C" {

// Returns the hash's item count, including entries it held before the call. With pWanted, only
// listed keys are stored, and each is taken from its first occurrence because it is then crossed
// off. Without pWanted, every split line is stored, and a repeated key is handed to
// TLIBCSzHashSetValue again.
int TLIBCFileGetKeys(const char *szFile, const TLIBSZLIST *pWanted, PTLIBSZHASH *ppHash,
                     const char *szSep) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != ppHash, ppHash) ||
        TLIBC_ARG_INVALID(((void *)0) != szSep, szSep)) {
        return -1;
    }
    // The hash is ensured before anything else, so a newly allocated empty hash reaches the caller
    // even when the function later returns -1.
    if (!ensure_hash(ppHash)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // The wanted keys still missing; found ones are crossed off so reading can stop early.
        tarnsdk::SzListOwner pending(TLIBCSzListAlloc(0));
        if (pWanted != nullptr) {
            if (pending.get() == nullptr ||
                TLIBCSzListOr(pending.address(), pWanted, 0) == nullptr) {
                syslog(LOG_ERR, "%s:%d TLIBCSzListOr() failed!! tarnerr=[0x%04X]", __FILE_NAME__,
                       __LINE__, TLIBCErrGet());
                return -1;
            }
            // An empty wanted list returns the current count without opening the file, so a
            // missing file is not an error in that case.
            if (pending.get()->nItem == 0) {
                return static_cast<int>((*ppHash)->nItems);
            }
        }
        tarnsdk::UniqueFile file(std::fopen(szFile, "re"));
        if (!file) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        tarnsdk::LineReader reader(file.get());
        std::string line;
        while (reader.next()) {
            // Comment lines are skipped before splitting, so a key inside a comment is never
            // stored.
            if (tarnsdk::is_comment_line(reader.text())) {
                continue;
            }
            line.assign(reader.text());
            std::string_view key;
            std::string_view value;
            if (!split_at_separator(line, szSep, key, value)) {
                continue;
            }
            int wantedIndex = -1;
            if (pWanted != nullptr) {
                // The index found here is what the later removal uses to cross the key off the
                // pending list.
                wantedIndex = TLIBCSzListFind(pending.get(), key.data());
                if (wantedIndex < 0) {
                    continue;
                }
            }
            if (TLIBCSzHashSetValue(ppHash, key.data(), value.data()) < 0) {
                return -1;
            }
            if (pWanted != nullptr) {
                TLIBCSzListRemove(pending.get(), wantedIndex);
                if (pending.get()->nItem == 0) {
                    break;
                }
            }
        }
        if (reader.failed()) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        return static_cast<int>((*ppHash)->nItems);
    });
}

// Splits each non-comment line with TLIBCStrSepPair and stores field 0 as key and field 1 as
// value. Lines the split rejects with a nonzero result are skipped. Returns the hash's item count
// including earlier entries.
int TLIBCFileGetPair(const char *szFile, PTLIBSZHASH *ppHash) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != ppHash, ppHash)) {
        return -1;
    }
    if (!ensure_hash(ppHash)) {
        return -1;
    }
    tarnsdk::SzListOwner fields(TLIBCSzListAlloc(0));
    if (fields.get() == nullptr) {
        return -1;
    }
    tarnsdk::UniqueFile file(std::fopen(szFile, "re"));
    if (!file) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    tarnsdk::LineReader reader(file.get());
    while (reader.next()) {
        if (tarnsdk::is_comment_line(reader.text())) {
            continue;
        }
        // Reset per line, so indexes 0 and 1 belong to the current line and never to an earlier
        // one.
        TLIBCSzListReset(fields.get());
        if (TLIBCStrSepPair(reader.text().data(), fields.address()) != 0) {
            continue;
        }
        if (TLIBCSzHashSetValue(ppHash, TLIBCSzListGet(fields.get(), 0),
                                TLIBCSzListGet(fields.get(), 1)) < 0) {
            return -1;
        }
    }
    if (reader.failed()) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return -1;
    }
    return static_cast<int>((*ppHash)->nItems);
}

} // extern "C"
