// Reading and searching list items; the ordering of sorted lists.
#include <cstring>

#include "arg_check.h"
#include "szlist_block.h"
#include "tarnsdk/str.h"

namespace tarnsdk {

namespace {

// Folds a comparison result to -1, 0 or 1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

/* First index in [0, nItem) for which `before(item)` is false. */
template <typename Before> uint32_t partition_point(const TLIBSZLIST *list, Before before) {
    uint32_t low = 0;
    uint32_t high = list->nItem;
    while (low < high) {
        // Written as low + (high - low) / 2 so that the sum cannot overflow uint32_t.
        uint32_t middle = low + (high - low) / 2;
        // Valid only when every item for which before is true comes first, as in a list sorted
        // under the same comparison.
        if (before(szlist_item(list, middle))) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Used when the list is not sorted under mode: returns the first item that compares equal, or -1.
int linear_find(const TLIBSZLIST *list, const char *text, uint32_t mode) {
    for (uint32_t i = 0; i < list->nItem; ++i) {
        if (szlist_compare(mode, szlist_item(list, i), text) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only for lists sorted under their own mode; with duplicates, the lower bound gives the lowest
// matching index.
int sorted_find(const TLIBSZLIST *list, const char *text) {
    uint32_t position = szlist_lower_bound(list, text);
    if (position < list->nItem &&
        szlist_compare(list->sortMode, szlist_item(list, position), text) == 0) {
        return static_cast<int>(position);
    }
    return -1;
}

} // namespace

// Returns -1, 0 or 1; every mode other than the case mode compares bytes.
int szlist_compare(uint32_t mode, const char *a, const char *b) {
    if (mode == TLIBC_SZLIST_SORT_CASE) {
        int order = TLIBCUnicodeUTF8StrCaseCmp(a, b);
        // Text that cannot be collated still needs a fixed place: byte order.
        if (order != -2) {
            return order;
        }
    }
    return sign(strcmp(a, b));
}

uint32_t szlist_lower_bound(const TLIBSZLIST *list, const char *text) {
    return partition_point(
        list, [&](const char *item) { return szlist_compare(list->sortMode, item, text) < 0; });
}

// With items a, b, b, c and text b, the lower bound is 1 and this returns 3.
uint32_t szlist_upper_bound(const TLIBSZLIST *list, const char *text) {
    return partition_point(
        list, [&](const char *item) { return szlist_compare(list->sortMode, text, item) >= 0; });
}

} // namespace tarnsdk

using namespace tarnsdk;

extern "C" {

// index is checked against nItem as int64_t, so the comparison stays signed for any nItem.
const char *TLIBCSzListGet(const TLIBSZLIST *pList, int index) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) || TLIBC_ARG_INVALID(0 <= index, index) ||
        TLIBC_ARG_INVALID(index < (int64_t)pList->nItem, index)) {
        return nullptr;
    }
    return szlist_item(pList, static_cast<uint32_t>(index));
}

// Byte-exact lookup: a list sorted case-insensitively is rejected, a byte-sorted one is
// binary-searched and an unsorted one is scanned.
int TLIBCSzListFind(const TLIBSZLIST *pList, const char *szItem) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) ||
        TLIBC_ARG_INVALID(((void *)0) != szItem, szItem) ||
        TLIBC_ARG_INVALID(TLIBC_SZLIST_SORT_CASE != pList->sortMode, pList->sortMode)) {
        return -1;
    }
    if (pList->sortMode == TLIBC_SZLIST_SORT_BYTES) {
        return sorted_find(pList, szItem);
    }
    return linear_find(pList, szItem, TLIBC_SZLIST_SORT_BYTES);
}

// Case-insensitive lookup: byte-sorted lists are rejected, case-sorted ones are binary-searched
// and unsorted ones are scanned with the case comparison.
int TLIBCSzListCaseFind(const TLIBSZLIST *pList, const char *szItem) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) ||
        TLIBC_ARG_INVALID(((void *)0) != szItem, szItem) ||
        TLIBC_ARG_INVALID(TLIBC_SZLIST_SORT_BYTES != pList->sortMode, pList->sortMode)) {
        return -1;
    }
    if (pList->sortMode == TLIBC_SZLIST_SORT_CASE) {
        return sorted_find(pList, szItem);
    }
    return linear_find(pList, szItem, TLIBC_SZLIST_SORT_CASE);
}

} // extern "C"
