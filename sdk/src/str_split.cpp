// Splitting texts into list items.
#include <cstring>
#include <string_view>
#include <vector>

#include "arg_check.h"
#include "str_nothrow.h"
#include "str_trim.h"
#include "szlist_block.h"
#include "tarnsdk/str.h"

namespace {

// Rejects a null text, a null list pointer or a list pointer that points to no list; each failing
// check goes through TLIBC_ARG_INVALID.
bool list_args_invalid(const char *szText, PTLIBSZLIST *ppList) {
    return TLIBC_ARG_INVALID(((void *)0) != szText, szText) ||
           TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
           TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList);
}

/* The fields of text between delimiter bytes, empty ones only when asked. */
std::vector<std::string_view> split_fields(const char *text, const char *delimiters,
                                           bool keepEmpty) {
    std::vector<std::string_view> fields;
    // strcspn measures the run of bytes up to the next delimiter or the NUL. When the run stops at
    // a delimiter, the loop increment skips that delimiter byte. For "a,,b" with "," the runs are
    // "a", "" and "b"; the empty middle run is kept only with keepEmpty. A trailing "a," gives a
    // final empty run, and an empty text gives a single empty run. The views point into text, so
    // text must outlive the vector.
    for (const char *field = text;; ++field) {
        size_t length = strcspn(field, delimiters);
        if (keepEmpty || length > 0) {
            fields.emplace_back(field, length);
        }
        field += length;
        if (*field == '\0') {
            return fields;
        }
    }
}

/* Appends all the texts or, when one cannot be added, none of them. */
int append_all(PTLIBSZLIST *ppList, const std::vector<std::string_view> &texts) {
    // Records the position each text actually landed at, because a sorted list places an item by
    // its order and not at the end. Undoing in reverse order removes the latest insert first, so
    // every earlier recorded position is still right when its turn comes.
    std::vector<uint32_t> positions;
    positions.reserve(texts.size());
    for (std::string_view text : texts) {
        int position = tarnsdk::szlist_insert(ppList, (*ppList)->nItem, text);
        if (position < 0) {
            tarnsdk::szlist_undo_inserts(*ppList, positions);
            return -1;
        }
        positions.push_back(static_cast<uint32_t>(position));
    }
    return static_cast<int>(texts.size());
}

int split_into(const char *text, const char *delimiters, PTLIBSZLIST *ppList, bool keepEmpty) {
    // A std::bad_alloc from the field vector or from the position vector ends up here as -1 with
    // the out-of-memory code.
    return tarnsdk::no_throw(
        -1, [&] { return append_all(ppList, split_fields(text, delimiters, keepEmpty)); });
}

} // namespace

extern "C" {

char *TLIBCStrSepNonEmpty(char **pszCursor, const char *szDelim) {
    if (TLIBC_ARG_INVALID(((void *)0) != pszCursor, pszCursor) ||
        TLIBC_ARG_INVALID(((void *)0) != szDelim, szDelim)) {
        return nullptr;
    }
    char *field = nullptr;
    // strsep writes a NUL over the delimiter it finds and moves the cursor past it, so the
    // caller's buffer is changed. Consecutive delimiters give empty fields, which are skipped
    // here. For "a,,b" the first call returns "a" and the second returns "b". The result is null
    // once the cursor is exhausted.
    do {
        field = strsep(pszCursor, szDelim);
    } while (field != nullptr && *field == '\0');
    return field;
}

int TLIBCStrTok(const char *szText, const char *szDelim, PTLIBSZLIST *ppList) {
    if (list_args_invalid(szText, ppList) || TLIBC_ARG_INVALID(((void *)0) != szDelim, szDelim)) {
        return -1;
    }
    // Empty fields are dropped, so "a,,b" adds two items; the result is the number of items
    // appended.
    return split_into(szText, szDelim, ppList, false);
}

int TLIBCStrSep(const char *szText, PTLIBSZLIST *ppList, const char *szDelim) {
    if (list_args_invalid(szText, ppList) || TLIBC_ARG_INVALID(((void *)0) != szDelim, szDelim)) {
        return -1;
    }
    // Empty fields are kept, so "a,,b" adds three items, the middle one empty.
    return split_into(szText, szDelim, ppList, true);
}

int TLIBCStrSepPair(const char *szLine, PTLIBSZLIST *ppList) {
    if (list_args_invalid(szLine, ppList)) {
        return -1;
    }
    // Only the first '=' splits the line, so the value may itself contain '='. A line without '='
    // is rejected as an invalid argument.
    const char *equals = strchr(szLine, '=');
    if (TLIBC_ARG_INVALID(((void *)0) != equals, equals)) {
        return -1;
    }
    std::string_view key = tarnsdk::trim_blanks_and_quotes(std::string_view(szLine, equals));
    std::string_view value = tarnsdk::trim_blanks_and_quotes(equals + 1);
    // The value may trim to nothing, but the key may not. For example, `  name = "x y" ` gives the
    // key "name" and the value "x y".
    if (TLIBC_ARG_INVALID(0 < key.size(), key.size())) {
        return -1;
    }
    // The key and the value go in as two consecutive items; if the value cannot be added, the key
    // is removed again. The result is 0 on success.
    return tarnsdk::no_throw(-1, [&] { return append_all(ppList, {key, value}) < 0 ? -1 : 0; });
}

} // extern "C"
