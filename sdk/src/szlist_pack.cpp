// The stored form of a list: the block itself, strings packed, offsets as they are.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "arg_check.h"
#include "szlist_block.h"

namespace {

using tarnsdk::kSzListHeaderSize;
using tarnsdk::kSzListMinSize;

/* A record comes from storage: every offset is checked before the block is used. */
bool record_valid(const TLIBSZLIST *list, uint32_t size) {
    uint64_t tableEnd = kSzListHeaderSize + 4 * static_cast<uint64_t>(list->nItem);
    if (list->cbAlloc != size || list->emptyItem != size - 1 ||
        !tarnsdk::szlist_sort_mode_valid(list->sortMode) || list->strTop > size ||
        tableEnd > list->strTop || list->cbFree != list->strTop - tableEnd ||
        tarnsdk::szlist_at(list, size - 1)[0] != '\0') {
        return false;
    }
    for (uint32_t i = 0; i < list->nItem; ++i) {
        bool placeholder = list->items[i] == list->emptyItem;
        if (!placeholder && (list->items[i] < list->strTop || list->items[i] >= size)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

void *TLIBCListDBPack(const TLIBSZLIST *pList, int *pcbRecord) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) ||
        TLIBC_ARG_INVALID(((void *)0) != pcbRecord, pcbRecord) ||
        TLIBC_ARG_INVALID(pList->cbAlloc <= INT_MAX, pList->cbAlloc)) {
        return nullptr;
    }
    PTLIBSZLIST record = tarnsdk::szlist_new_block(pList->cbAlloc);
    if (record == nullptr) {
        return nullptr;
    }
    // The record is stored: no byte of it may carry old heap contents.
    memset(record->items, 0, pList->cbAlloc - kSzListHeaderSize);
    tarnsdk::szlist_compact_into(pList, record, pList->cbAlloc);
    *pcbRecord = static_cast<int>(pList->cbAlloc);
    return record;
}

PTLIBSZLIST TLIBCListDBUnpack(const void *pRecord, int cbRecord) {
    if (TLIBC_ARG_INVALID(((void *)0) != pRecord, pRecord) ||
        TLIBC_ARG_INVALID((int)kSzListMinSize <= cbRecord, cbRecord)) {
        return nullptr;
    }
    auto size = static_cast<uint32_t>(cbRecord);
    auto *list = static_cast<PTLIBSZLIST>(malloc(size));
    if (list == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(list, pRecord, size);
    if (TLIBC_ARG_INVALID(record_valid(list, size), cbRecord)) {
        free(list);
        return nullptr;
    }
    return list;
}

} // extern "C"
