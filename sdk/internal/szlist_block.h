/* Inside a TLIBSZLIST block: a header of six 32-bit words, the item table growing upward
 * after it, and the strings stored downward from the end of the block. Every address is an
 * offset from the block start. The last byte is always NUL; an item holding its offset
 * (emptyItem) is an empty placeholder. No stored string ever starts on that byte, so a
 * pushed empty string stays distinct from a placeholder. */
#ifndef TARNSDK_SZLIST_BLOCK_H
#define TARNSDK_SZLIST_BLOCK_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarnsdk/szlist.h"

namespace tarnsdk {

inline constexpr uint32_t kSzListHeaderSize = 24;
inline constexpr uint32_t kSzListMinSize = 512;
static_assert(sizeof(TLIBSZLIST) == kSzListHeaderSize, "the list header is six 32-bit words");

inline const char *szlist_at(const TLIBSZLIST *list, uint32_t offset) {
    return reinterpret_cast<const char *>(list) + offset;
}
inline char *szlist_at(TLIBSZLIST *list, uint32_t offset) {
    return reinterpret_cast<char *>(list) + offset;
}
inline const char *szlist_item(const TLIBSZLIST *list, uint32_t index) {
    return szlist_at(list, list->items[index]);
}
inline bool szlist_is_placeholder(const TLIBSZLIST *list, uint32_t index) {
    return list->items[index] == list->emptyItem;
}
inline bool szlist_sort_mode_valid(uint32_t mode) {
    return mode == TLIBC_SZLIST_UNSORTED || mode == TLIBC_SZLIST_SORT_BYTES ||
           mode == TLIBC_SZLIST_SORT_CASE;
}

/* Frees a list under construction unless released. */
class SzListOwner {
  public:
    explicit SzListOwner(PTLIBSZLIST list) : list_(list) {}
    SzListOwner(const SzListOwner &) = delete;
    SzListOwner &operator=(const SzListOwner &) = delete;
    ~SzListOwner() { TLIBCSzListFree(list_); }
    PTLIBSZLIST *address() { return &list_; }
    PTLIBSZLIST get() const { return list_; }
    PTLIBSZLIST release() {
        PTLIBSZLIST list = list_;
        list_ = nullptr;
        return list;
    }

  private:
    PTLIBSZLIST list_;
};

/* Recomputes cbFree from strTop and the item table. */
void szlist_update_free(TLIBSZLIST *list);

/* A new, empty list block of cbAlloc bytes (no minimum applied); null when the
 * allocation fails (code 0x0200). */
PTLIBSZLIST szlist_new_block(uint32_t cbAlloc);

/* Copies the list into a new block of cbAlloc bytes with its strings packed from the
 * end; placeholders stay placeholders. The block must hold the compacted content. */
void szlist_compact_into(const TLIBSZLIST *from, TLIBSZLIST *to, uint32_t cbAlloc);

/* Moves the list into a new block of cbAlloc bytes with its strings packed; 0, or -1 with
 * code 0x0200 (the list is then unchanged). */
int szlist_move_to_block(PTLIBSZLIST *ppList, uint64_t cbAlloc);

/* Makes cbFree at least the room needed for one more string of `length` bytes and
 * `extraSlots` more item slots, doubling the block as often as needed. 0, or -1 with code
 * 0x0200 (the list is then unchanged). */
int szlist_reserve(PTLIBSZLIST *ppList, size_t length, uint64_t extraSlots);

/* Copies a text below strTop, room having been reserved; returns its offset. */
uint32_t szlist_store_string(TLIBSZLIST *list, std::string_view text);

/* Places a text at `index`: in a sorted list the position is found by binary search
 * instead. Returns the index used, or -1 (code set). */
int szlist_insert(PTLIBSZLIST *ppList, int64_t index, std::string_view text);

/* Drops the items from `count` on. */
void szlist_truncate(TLIBSZLIST *list, uint32_t count);

/* Puts an item offset at `index`, shifting later items up / takes it out, shifting down. */
void szlist_insert_slot(TLIBSZLIST *list, uint32_t index, uint32_t offset);
uint32_t szlist_remove_slot(TLIBSZLIST *list, uint32_t index);

/* Undoes successful insertions, given the indexes they returned, in their order: used so
 * that a routine adding several items adds all or none. */
void szlist_undo_inserts(TLIBSZLIST *list, const std::vector<uint32_t> &positions);

/* Three-way comparison of a sorted list's mode: strcmp for byte order, the process collator
 * for case-insensitive order. */
int szlist_compare(uint32_t mode, const char *a, const char *b);

/* For every item, a key whose byte order and equality are those of `mode`: the texts
 * themselves for byte order, collation keys for case-insensitive order (the texts for all
 * items when one cannot be collated). */
std::vector<std::string> szlist_order_keys(const TLIBSZLIST *list, uint32_t mode);

/* First index whose item is not less (lower) / greater (upper) than text in a sorted list. */
uint32_t szlist_lower_bound(const TLIBSZLIST *list, const char *text);
uint32_t szlist_upper_bound(const TLIBSZLIST *list, const char *text);

} // namespace tarnsdk

#endif
