// Sorting a list into byte or case-insensitive order.
#include <algorithm>
#include <numeric>

#include "arg_check.h"
#include "str_nothrow.h"
#include "str_unicode.h"
#include "szlist_block.h"

namespace tarnsdk {

std::vector<std::string> szlist_order_keys(const TLIBSZLIST *list, uint32_t mode) {
    std::vector<std::string> keys(list->nItem);
    if (mode == TLIBC_SZLIST_SORT_CASE) {
        bool collated = true;
        for (uint32_t i = 0; i < list->nItem && collated; ++i) {
            collated = case_collation_key(szlist_item(list, i), keys[i]);
        }
        if (collated) {
            return keys;
        }
    }
    for (uint32_t i = 0; i < list->nItem; ++i) {
        keys[i] = szlist_item(list, i);
    }
    return keys;
}

} // namespace tarnsdk

using namespace tarnsdk;

extern "C" void TLIBCSzListSort(PTLIBSZLIST pList, int flags) {
    if (TLIBC_ARG_INVALID(((void *)0) != pList, pList) ||
        TLIBC_ARG_INVALID(TLIBC_SZLIST_UNSORTED == flags || TLIBC_SZLIST_SORT_BYTES == flags ||
                              TLIBC_SZLIST_SORT_CASE == flags,
                          flags)) {
        return;
    }
    auto mode = static_cast<uint32_t>(flags);
    // A list already in the requested order is left as it is; a list in the other sorted
    // order is sorted again, or its binary searches would go wrong.
    if (mode != TLIBC_SZLIST_UNSORTED && mode != pList->sortMode) {
        TLIBCSzListCompact(pList);
        bool sorted = no_throw(false, [&] {
            std::vector<std::string> keys = szlist_order_keys(pList, mode);
            std::vector<uint32_t> order(pList->nItem);
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                      [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
            std::vector<uint32_t> offsets(pList->items, pList->items + pList->nItem);
            for (uint32_t i = 0; i < pList->nItem; ++i) {
                pList->items[i] = offsets[order[i]];
            }
            return true;
        });
        if (!sorted) {
            return;
        }
    }
    pList->sortMode = mode;
}
