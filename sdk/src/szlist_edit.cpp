// Adding, replacing and removing list items.
#include <cstring>
#include <string>

#include "arg_check.h"
#include "str_nothrow.h"
#include "szlist_block.h"

namespace tarnsdk {

namespace {

bool inside_block(const TLIBSZLIST *list, const char *text) {
    auto start = reinterpret_cast<uintptr_t>(list);
    auto address = reinterpret_cast<uintptr_t>(text);
    return address >= start && address < start + list->cbAlloc;
}

bool list_args_invalid(PTLIBSZLIST *ppList, const char *szItem) {
    return TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
           TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList) ||
           TLIBC_ARG_INVALID(((void *)0) != szItem, szItem);
}

} // namespace

int szlist_insert(PTLIBSZLIST *ppList, int64_t index, std::string_view text) {
    return no_throw(-1, [&] {
        // Growing frees the old block: a text taken from this list must be copied first.
        std::string copy;
        // The text is checked against the whole block, because either the reserve step or the
        // string store below could change the bytes it points to.
        if (inside_block(*ppList, text.data())) {
            copy.assign(text);
            text = copy;
        }
        bool sorted = (*ppList)->sortMode != TLIBC_SZLIST_UNSORTED;
        uint32_t count = (*ppList)->nItem;
        uint64_t extraSlots = 1;
        // An index past the end needs one slot for each gap as well. For example, with 2 items and
        // index 5, slots 2 to 4 become placeholders, the text goes into slot 5 and the list then
        // has 6 items.
        if (!sorted && static_cast<uint64_t>(index) > count) {
            extraSlots += static_cast<uint64_t>(index) - count;
        }
        if (szlist_reserve(ppList, text.size(), extraSlots) != 0) {
            return -1;
        }
        PTLIBSZLIST list = *ppList;
        // The string is stored before its position is looked for, because the search compares
        // against the stored text.
        uint32_t offset = szlist_store_string(list, text);
        // A sorted list ignores the index and places the text after any items equal to it.
        if (sorted) {
            uint32_t position = szlist_upper_bound(list, szlist_at(list, offset));
            szlist_insert_slot(list, position, offset);
            return static_cast<int>(position);
        }
        auto position = static_cast<uint32_t>(index);
        if (position < count) {
            szlist_insert_slot(list, position, offset);
            return static_cast<int>(position);
        }
        for (uint32_t gap = count; gap < position; ++gap) {
            list->items[gap] = list->emptyItem;
        }
        list->items[position] = offset;
        list->nItem = position + 1;
        szlist_update_free(list);
        return static_cast<int>(position);
    });
}

} // namespace tarnsdk

using namespace tarnsdk;

extern "C" {

int TLIBCSzListInsert(PTLIBSZLIST *ppList, int index, const char *szItem) {
    if (list_args_invalid(ppList, szItem) || TLIBC_ARG_INVALID(0 <= index, index)) {
        return -1;
    }
    return szlist_insert(ppList, index, szItem);
}

int TLIBCSzListPush(PTLIBSZLIST *ppList, const char *szItem) {
    if (list_args_invalid(ppList, szItem)) {
        return -1;
    }
    return szlist_insert(ppList, (*ppList)->nItem, szItem);
}

int TLIBCSzListPushFront(PTLIBSZLIST *ppList, const char *szItem) {
    if (list_args_invalid(ppList, szItem)) {
        return -1;
    }
    return szlist_insert(ppList, 0, szItem);
}

int TLIBCSzListSet(PTLIBSZLIST *ppList, int index, const char *szItem) {
    if (list_args_invalid(ppList, szItem) || TLIBC_ARG_INVALID(0 <= index, index) ||
        TLIBC_ARG_INVALID(index < (int64_t)(*ppList)->nItem, index)) {
        return -1;
    }
    auto slot = static_cast<uint32_t>(index);
    char *old = szlist_at(*ppList, (*ppList)->items[slot]);
    size_t length = strlen(szItem);
    // When the item is a placeholder, the old text is empty, so any non-empty text gets new
    // storage. memmove allows szItem to overlap the old text.
    if (length <= strlen(old)) {
        memmove(old, szItem, length + 1);
    } else {
        int stored = no_throw(-1, [&] {
            std::string copy;
            std::string_view text(szItem, length);
            if (inside_block(*ppList, szItem)) {
                copy.assign(text);
                text = copy;
            }
            // No extra slot is needed, only room for the string. The old string is left behind as
            // dead bytes.
            if (szlist_reserve(ppList, length, 0) != 0) {
                return -1;
            }
            (*ppList)->items[slot] = szlist_store_string(*ppList, text);
            return 0;
        });
        if (stored != 0) {
            return -1;
        }
    }
    PTLIBSZLIST list = *ppList;
    if (list->sortMode == TLIBC_SZLIST_UNSORTED) {
        return index;
    }
    // Re-sort by moving the changed item before the first item that is not less than it.
    uint32_t offset = szlist_remove_slot(list, slot);
    uint32_t position = szlist_lower_bound(list, szlist_at(list, offset));
    szlist_insert_slot(list, position, offset);
    return static_cast<int>(position);
}

const char *TLIBCSzListRemove(PTLIBSZLIST pList, int index) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) || TLIBC_ARG_INVALID(0 <= index, index) ||
        TLIBC_ARG_INVALID(index < (int64_t)pList->nItem, index)) {
        return nullptr;
    }
    // The returned text stays in the block, and later stores or a move can reuse those bytes.
    return szlist_at(pList, szlist_remove_slot(pList, static_cast<uint32_t>(index)));
}

const char *TLIBCSzListShift(PTLIBSZLIST pList) {
    return TLIBCSzListRemove(pList, 0);
}

const char *TLIBCSzListPop(PTLIBSZLIST pList) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList)) {
        return nullptr;
    }
    // On an empty list the index becomes -1, which the argument check rejects.
    return TLIBCSzListRemove(pList, static_cast<int>(pList->nItem) - 1);
}

void TLIBCSzListCompact(PTLIBSZLIST pList) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList)) {
        return;
    }
    uint32_t kept = 0;
    // Placeholder items are dropped and the other items keep their order; for example, [a,
    // placeholder, b] becomes [a, b]. No string bytes are reclaimed.
    for (uint32_t i = 0; i < pList->nItem; ++i) {
        if (!szlist_is_placeholder(pList, i)) {
            pList->items[kept++] = pList->items[i];
        }
    }
    szlist_truncate(pList, kept);
}

} // extern "C"
