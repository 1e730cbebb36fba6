// Union and intersection of two lists under the comparison of their sort mode.
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "arg_check.h"
#include "str_nothrow.h"
#include "szlist_block.h"

namespace {

using tarnsdk::szlist_item;
using tarnsdk::szlist_order_keys;
using KeySet = std::unordered_set<std::string>;

bool is_sorted(const TLIBSZLIST *list) {
    return list->sortMode != TLIBC_SZLIST_UNSORTED;
}

/* The comparison both lists are combined with; -1 when both are sorted differently. */
int64_t common_mode(const TLIBSZLIST *first, const TLIBSZLIST *other) {
    if (is_sorted(first) && is_sorted(other) && first->sortMode != other->sortMode) {
        return -1;
    }
    return is_sorted(first) ? first->sortMode : other->sortMode;
}

bool set_args_invalid(const TLIBSZLIST *first, const TLIBSZLIST *other) {
    return TLIBC_ARG_INVALID(((void *)0) != first, first) ||
           TLIBC_ARG_INVALID(((void *)0) != other, other) ||
           TLIBC_ARG_INVALID(0 <= common_mode(first, other), other->sortMode);
}

PTLIBSZLIST copy_list(const TLIBSZLIST *list) {
    // Offsets make the block position-independent: a copy is a byte copy.
    auto *copy = static_cast<PTLIBSZLIST>(malloc(list->cbAlloc));
    if (copy == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(copy, list, list->cbAlloc);
    return copy;
}

/* Appends (or, in a sorted list, inserts in order) one item; false when out of memory. */
bool add(PTLIBSZLIST *ppResult, const char *text) {
    return tarnsdk::szlist_insert(ppResult, (*ppResult)->nItem, text) >= 0;
}

/* Union built in a new list; null on failure. */
PTLIBSZLIST build_union(const TLIBSZLIST *first, const TLIBSZLIST *other, uint32_t mode) {
    std::vector<std::string> firstKeys = szlist_order_keys(first, mode);
    std::vector<std::string> otherKeys = szlist_order_keys(other, mode);
    if (is_sorted(other) && !is_sorted(first)) {
        // Only the other list is sorted: first's items it lacks, then all of its items.
        KeySet inOther(otherKeys.begin(), otherKeys.end());
        tarnsdk::SzListOwner result(TLIBCSzListAlloc(static_cast<int>(first->cbAlloc)));
        if (result.get() == nullptr) {
            return nullptr;
        }
        for (uint32_t i = 0; i < first->nItem; ++i) {
            if (inOther.count(firstKeys[i]) == 0 && !add(result.address(), szlist_item(first, i))) {
                return nullptr;
            }
        }
        for (uint32_t j = 0; j < other->nItem; ++j) {
            if (!add(result.address(), szlist_item(other, j))) {
                return nullptr;
            }
        }
        return result.release();
    }
    // The first list kept (in its order or its sort order), the other's new texts added.
    KeySet seen(firstKeys.begin(), firstKeys.end());
    tarnsdk::SzListOwner result(copy_list(first));
    if (result.get() == nullptr) {
        return nullptr;
    }
    for (uint32_t j = 0; j < other->nItem; ++j) {
        if (seen.insert(otherKeys[j]).second && !add(result.address(), szlist_item(other, j))) {
            return nullptr;
        }
    }
    return result.release();
}

} // namespace

extern "C" {

PTLIBSZLIST TLIBCSzListOr(PTLIBSZLIST *ppList, const TLIBSZLIST *pOther, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) || set_args_invalid(*ppList, pOther)) {
        return nullptr;
    }
    auto mode = static_cast<uint32_t>(common_mode(*ppList, pOther));
    PTLIBSZLIST result =
        tarnsdk::no_throw<PTLIBSZLIST>(nullptr, [&] { return build_union(*ppList, pOther, mode); });
    if (result != nullptr && (flags & TLIBC_SZLIST_NEW_RESULT) == 0) {
        TLIBCSzListFree(*ppList);
        *ppList = result;
    }
    return result;
}

PTLIBSZLIST TLIBCSzListAnd(PTLIBSZLIST pList, const TLIBSZLIST *pOther, int flags) {
    if (set_args_invalid(pList, pOther)) {
        return nullptr;
    }
    auto mode = static_cast<uint32_t>(common_mode(pList, pOther));
    return tarnsdk::no_throw<PTLIBSZLIST>(nullptr, [&]() -> PTLIBSZLIST {
        std::vector<std::string> otherKeys = szlist_order_keys(pOther, mode);
        KeySet inOther(otherKeys.begin(), otherKeys.end());
        std::vector<std::string> keys = szlist_order_keys(pList, mode);
        PTLIBSZLIST result = (flags & TLIBC_SZLIST_NEW_RESULT) != 0 ? copy_list(pList) : pList;
        if (result == nullptr) {
            return nullptr;
        }
        uint32_t kept = 0;
        for (uint32_t i = 0; i < result->nItem; ++i) {
            if (inOther.count(keys[i]) > 0) {
                result->items[kept++] = result->items[i];
            }
        }
        tarnsdk::szlist_truncate(result, kept);
        return result;
    });
}

} // extern "C"
