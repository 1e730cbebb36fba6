// Allocation, growth and compaction of the list block.
#include <cstdlib>
#include <cstring>

#include "arg_check.h"
#include "szlist_block.h"

namespace tarnsdk {

namespace {

/* String bytes the items take once packed: each text with its NUL, plus the spare byte that
 * keeps an empty first string off the placeholder byte. */
uint64_t packed_string_bytes(const TLIBSZLIST *list) {
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < list->nItem; ++i) {
        if (szlist_is_placeholder(list, i)) {
            continue;
        }
        size_t length = strlen(szlist_item(list, i));
        // For example, items "" and "ab" need 2 + 3 = 5 bytes once packed.
        bytes += (bytes == 0 && length == 0) ? 2 : length + 1;
    }
    return bytes;
}

// The spare byte is only needed for an empty text that would be the first string in the area.
uint64_t string_room(size_t length, bool areaEmpty) {
    return static_cast<uint64_t>(length) + 1 + (length == 0 && areaEmpty ? 1 : 0);
}

} // namespace

int szlist_move_to_block(PTLIBSZLIST *ppList, uint64_t cbAlloc) {
    // Items hold 32-bit offsets, so a block larger than UINT32_MAX cannot be addressed. When the
    // move fails, the old list is left unchanged.
    if (cbAlloc > UINT32_MAX) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    PTLIBSZLIST moved = szlist_new_block(static_cast<uint32_t>(cbAlloc));
    if (moved == nullptr) {
        return -1;
    }
    szlist_compact_into(*ppList, moved, static_cast<uint32_t>(cbAlloc));
    free(*ppList);
    *ppList = moved;
    return 0;
}

void szlist_update_free(TLIBSZLIST *list) {
    // The free room is the gap between the end of the item table, which grows upwards, and the
    // lowest string, which grows downwards.
    list->cbFree = list->strTop - kSzListHeaderSize - 4 * list->nItem;
}

PTLIBSZLIST szlist_new_block(uint32_t cbAlloc) {
    // Only the header and the placeholder byte need a value: the free room between item table
    // and strings is never read.
    auto *list = static_cast<PTLIBSZLIST>(malloc(cbAlloc));
    if (list == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    list->nItem = 0;
    list->sortMode = TLIBC_SZLIST_UNSORTED;
    szlist_at(list, cbAlloc - 1)[0] = '\0';
    list->cbAlloc = cbAlloc;
    list->strTop = cbAlloc;
    list->emptyItem = cbAlloc - 1;
    szlist_update_free(list);
    return list;
}

uint32_t szlist_store_string(TLIBSZLIST *list, std::string_view text) {
    // Strings grow down from strTop. Only an empty text stored into an empty area can land on the
    // placeholder byte, because any longer text starts at cbAlloc - 2 or lower. That empty string
    // moves one byte lower, so a real empty item and the placeholder keep distinct offsets. The
    // caller must already have reserved the room.
    uint32_t offset = list->strTop - static_cast<uint32_t>(text.size()) - 1;
    if (offset == list->emptyItem) {
        --offset;
        szlist_at(list, offset)[1] = '\0';
    }
    memcpy(szlist_at(list, offset), text.data(), text.size());
    szlist_at(list, offset)[text.size()] = '\0';
    list->strTop = offset;
    szlist_update_free(list);
    return offset;
}

void szlist_compact_into(const TLIBSZLIST *from, TLIBSZLIST *to, uint32_t cbAlloc) {
    to->cbAlloc = cbAlloc;
    to->nItem = from->nItem;
    to->sortMode = from->sortMode;
    to->strTop = cbAlloc;
    to->emptyItem = cbAlloc - 1;
    // Each string is copied afresh, in item order, so bytes no longer referenced by any item are
    // left behind. Placeholder items point to the new block's placeholder byte.
    for (uint32_t i = 0; i < from->nItem; ++i) {
        to->items[i] = szlist_is_placeholder(from, i)
                           ? to->emptyItem
                           : szlist_store_string(to, szlist_item(from, i));
    }
    szlist_update_free(to);
}

int szlist_reserve(PTLIBSZLIST *ppList, size_t length, uint64_t extraSlots) {
    PTLIBSZLIST list = *ppList;
    uint64_t needed = string_room(length, list->strTop == list->cbAlloc) + 4 * extraSlots;
    // cbFree does not include dead string bytes. When it is too small, the size is worked out for
    // the packed strings, so the move also reclaims those bytes.
    if (list->cbFree >= needed) {
        return 0;
    }
    uint64_t strings = packed_string_bytes(list);
    uint64_t total = kSzListHeaderSize + 4 * (static_cast<uint64_t>(list->nItem) + extraSlots) +
                     strings + string_room(length, strings == 0);
    // The target size doubles from twice the current size until the packed total fits. For
    // example, with 1024 bytes and a total of 2500, the target goes from 2048 to 4096.
    uint64_t target = static_cast<uint64_t>(list->cbAlloc) * 2;
    while (target < total) {
        target *= 2;
    }
    return szlist_move_to_block(ppList, target);
}

void szlist_truncate(TLIBSZLIST *list, uint32_t count) {
    // A count can only shrink the list. The dropped items' strings stay in the area until a
    // compaction.
    if (count < list->nItem) {
        list->nItem = count;
        szlist_update_free(list);
    }
}

void szlist_insert_slot(TLIBSZLIST *list, uint32_t index, uint32_t offset) {
    // The caller must have reserved room for one more slot. The items from index onwards shift up
    // by one.
    memmove(&list->items[index + 1], &list->items[index],
            (list->nItem - index) * sizeof(list->items[0]));
    list->items[index] = offset;
    ++list->nItem;
    szlist_update_free(list);
}

uint32_t szlist_remove_slot(TLIBSZLIST *list, uint32_t index) {
    // Only the slot is removed. The string stays in the area, so the returned offset stays
    // readable until new strings or a move reuse those bytes.
    uint32_t offset = list->items[index];
    memmove(&list->items[index], &list->items[index + 1],
            (list->nItem - index - 1) * sizeof(list->items[0]));
    --list->nItem;
    szlist_update_free(list);
    return offset;
}

void szlist_undo_inserts(TLIBSZLIST *list, const std::vector<uint32_t> &positions) {
    // Positions are undone newest first, which keeps each earlier recorded position valid at the
    // moment it is removed.
    for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
        szlist_remove_slot(list, *position);
    }
}

} // namespace tarnsdk

extern "C" {

PTLIBSZLIST TLIBCSzListAlloc(int cbSize) {
    uint32_t cbAlloc = cbSize > static_cast<int>(tarnsdk::kSzListMinSize)
                           ? static_cast<uint32_t>(cbSize)
                           : tarnsdk::kSzListMinSize;
    return tarnsdk::szlist_new_block(cbAlloc);
}

void TLIBCSzListFree(PTLIBSZLIST pList) {
    free(pList);
}

void TLIBCSzListReset(PTLIBSZLIST pList) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList)) {
        return;
    }
    pList->nItem = 0;
    // The block keeps its size; both the items and the strings are dropped.
    pList->strTop = pList->cbAlloc;
    tarnsdk::szlist_update_free(pList);
}

int TLIBCSzListExpand(PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    // Doubling through a move also packs the strings into the new block.
    return tarnsdk::szlist_move_to_block(ppList, static_cast<uint64_t>((*ppList)->cbAlloc) * 2);
}

} // extern "C"
