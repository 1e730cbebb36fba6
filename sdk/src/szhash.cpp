// TLIBSZHASH: a string-to-string hash in one block of header, slot table and string area,
// open addressing with linear probing. Offset 0 (the header) stands for "no string".
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "arg_check.h"
#include "str_nothrow.h"
#include "szlist_block.h"

namespace {

// All offsets count from the start of the block. The header's five words come first, then the slot
// table, then the string area.
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kInitialSlots = 31;
// The smallest string area a new hash gets, in bytes.
constexpr uint32_t kMinArea = 512;
static_assert(sizeof(TLIBSZHASH) == kHeaderSize, "the hash header is five 32-bit words");
static_assert(sizeof(TLIBSZHASH_SLOT) == 8, "a slot is two 32-bit offsets");

// The offset of the first string byte. With 31 slots, this is 20 + 31 * 8 = 268.
uint64_t area_start(uint64_t nSlots) {
    return kHeaderSize + nSlots * sizeof(TLIBSZHASH_SLOT);
}

const char *text_at(const TLIBSZHASH *hash, uint32_t offset) {
    return reinterpret_cast<const char *>(hash) + offset;
}
char *text_at(TLIBSZHASH *hash, uint32_t offset) {
    return reinterpret_cast<char *>(hash) + offset;
}

PTLIBSZHASH new_hash(uint64_t nSlots, uint64_t cbTotal) {
    uint64_t size = area_start(nSlots) + cbTotal;
    // Every string is addressed by a 32-bit offset, so a block larger than UINT32_MAX is refused
    // and reported as out of memory.
    void *block = size <= UINT32_MAX ? malloc(size) : nullptr;
    if (block == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Header and slots start cleared; the string area is only read where it was written.
    memset(block, 0, area_start(nSlots));
    auto *hash = static_cast<PTLIBSZHASH>(block);
    hash->cbTotal = static_cast<uint32_t>(cbTotal);
    hash->cbFree = hash->cbTotal;
    hash->nSlots = static_cast<uint32_t>(nSlots);
    hash->nextFree = static_cast<uint32_t>(area_start(nSlots));
    return hash;
}

struct Probe {
    int64_t found = -1;  // slot holding the key
    int64_t vacant = -1; // first deleted or never used slot met on the way
};

// Each slot is in one of three states: a non-zero key marks a live entry; a zero key with a
// non-zero value marks a deleted slot; both zero mark a slot never used. Probing starts at the
// key's hash, wraps around, and looks at each slot at most once.
Probe probe(const TLIBSZHASH *hash, const char *key) {
    Probe result;
    uint32_t start = TLIBCSzHashKey(key, hash->nSlots);
    for (uint32_t step = 0; step < hash->nSlots; ++step) {
        uint32_t index = (start + step) % hash->nSlots;
        const TLIBSZHASH_SLOT &slot = hash->slots[index];
        if (slot.key == 0) {
            if (result.vacant < 0) {
                result.vacant = index;
            }
            if (slot.value == 0) {
                break; // never used: the key cannot lie further on
            }
            continue;
        }
        if (strcmp(text_at(hash, slot.key), key) == 0) {
            result.found = index;
            break;
        }
    }
    return result;
}

// A bump allocation below the free end of the area. It never checks for room, so callers must make
// room first through grow_if_needed. Replaced or removed strings stay behind as dead bytes until
// the next grow or reset.
uint32_t store_string(TLIBSZHASH *hash, std::string_view text) {
    uint32_t offset = hash->nextFree;
    memcpy(text_at(hash, offset), text.data(), text.size());
    text_at(hash, offset)[text.size()] = '\0';
    hash->nextFree += static_cast<uint32_t>(text.size()) + 1;
    hash->cbFree -= static_cast<uint32_t>(text.size()) + 1;
    return offset;
}

/* Stores a key that is absent, in the slot probing offers. */
uint32_t insert_new(TLIBSZHASH *hash, std::string_view key, std::string_view value) {
    // The slot chosen may be a deleted one, which then becomes live again.
    auto index = static_cast<uint32_t>(probe(hash, key.data()).vacant);
    hash->slots[index].key = store_string(hash, key);
    hash->slots[index].value = store_string(hash, value);
    ++hash->nItems;
    return index;
}

/* Grows slot table and string area as the sizing rule says before `needed` more string
 * bytes are taken; re-inserts every entry into the new block. 0, or -1 (the hash is then
 * unchanged). */
int grow_if_needed(PTLIBSZHASH *ppHash, uint64_t needed) {
    const TLIBSZHASH *hash = *ppHash;
    uint64_t nSlots = hash->nSlots;
    uint64_t nItems = hash->nItems;
    // Keep at least a quarter of the slots free.
    uint64_t slots = 4 * (nSlots - nItems) < nSlots ? 4 * nSlots - 5 : nSlots;
    uint64_t area = hash->cbTotal;
    if (needed >= hash->cbFree) {
        // The area grows by the average bytes per entry for each free slot, plus the new bytes.
        // With 512 bytes, 8 items and 31 slots, the average is 64 and the area grows by 64 * 23 +
        // needed.
        uint64_t average = nItems > 0 ? hash->cbTotal / nItems : needed;
        area += average * (nSlots - nItems) + needed;
    }
    if (slots == nSlots && area == hash->cbTotal) {
        return 0;
    }
    PTLIBSZHASH grown = new_hash(slots, area);
    if (grown == nullptr) {
        return -1;
    }
    // Only live entries are copied, so the new block drops the dead string bytes and the deleted
    // markers. Slot indexes change, because every entry is probed again in the new table.
    for (uint32_t i = 0; i < hash->nSlots; ++i) {
        const TLIBSZHASH_SLOT &slot = hash->slots[i];
        if (slot.key != 0) {
            insert_new(grown, text_at(hash, slot.key), text_at(hash, slot.value));
        }
    }
    free(*ppHash);
    *ppHash = grown;
    return 0;
}

bool inside_block(const TLIBSZHASH *hash, const char *text) {
    auto start = reinterpret_cast<uintptr_t>(hash);
    auto address = reinterpret_cast<uintptr_t>(text);
    return address >= start && address < start + area_start(hash->nSlots) + hash->cbTotal;
}

int set_value(PTLIBSZHASH *ppHash, std::string_view key, std::string_view value) {
    Probe where = probe(*ppHash, key.data());
    uint64_t needed = value.size() + 1;
    // A replacement value that is not longer than the old one is written over it in place, so no
    // string bytes are used up. A longer value is stored anew, and the old bytes stay dead.
    if (where.found >= 0) {
        auto index = static_cast<uint32_t>(where.found);
        char *old = text_at(*ppHash, (*ppHash)->slots[index].value);
        if (value.size() <= strlen(old)) {
            memmove(old, value.data(), value.size());
            old[value.size()] = '\0';
            return static_cast<int>(index);
        }
    } else {
        // A new key needs room for both the key and the value strings, each with its NUL.
        needed += key.size() + 1;
    }
    if (grow_if_needed(ppHash, needed) != 0) {
        return -1;
    }
    PTLIBSZHASH hash = *ppHash;
    if (where.found < 0) {
        return static_cast<int>(insert_new(hash, key, value));
    }
    // Growing may have moved the entry to another slot in a new block, so the slot index found
    // before the grow cannot be used and the key is probed again.
    auto index = static_cast<uint32_t>(probe(hash, key.data()).found);
    hash->slots[index].value = store_string(hash, value);
    return static_cast<int>(index);
}

} // namespace

extern "C" {

uint32_t TLIBCSzHashKey(const char *szKey, uint32_t nSlots) {
    if (szKey == nullptr || nSlots == 0) {
        return 0;
    }
    // The bytes are read as little-endian 32-bit words, and the words are added with 32-bit
    // wraparound. For "abcde", the sum is 0x64636261 + 0x65, which is then reduced modulo nSlots.
    const auto *bytes = reinterpret_cast<const uint8_t *>(szKey);
    size_t length = strlen(szKey);
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4 && i + b < length; ++b) {
            word |= static_cast<uint32_t>(bytes[i + b]) << (8 * b);
        }
        sum += word;
    }
    return sum % nSlots;
}

PTLIBSZHASH TLIBCSzHashAlloc(int cbSize) {
    // A cbSize of 512 or less, or a negative one, gives the minimum area.
    uint32_t area = cbSize > static_cast<int>(kMinArea) ? static_cast<uint32_t>(cbSize) : kMinArea;
    return new_hash(kInitialSlots, area);
}

void TLIBCSzHashFree(PTLIBSZHASH pHash) {
    free(pHash);
}

void TLIBCSzHashReset(PTLIBSZHASH pHash) {
    if (TLIBC_ARG_INVALID(((void *)0) != pHash, pHash)) {
        return;
    }
    // Clearing the slots also clears the deleted markers. The strings are forgotten but not
    // erased, and the block keeps its size.
    memset(pHash->slots, 0, area_start(pHash->nSlots) - kHeaderSize);
    pHash->nItems = 0;
    pHash->cbFree = pHash->cbTotal;
    pHash->nextFree = static_cast<uint32_t>(area_start(pHash->nSlots));
}

int TLIBCSzHashSetValue(PTLIBSZHASH *ppHash, const char *szKey, const char *szValue) {
    if (TLIBC_ARG_INVALID(((void *)0) != ppHash, ppHash) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppHash, *ppHash) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue, szValue)) {
        return -1;
    }
    // The result is the index of the slot holding the key, or -1.
    return tarnsdk::no_throw(-1, [&] {
        // Growing frees the old block: texts taken from this hash are copied first.
        std::string keyCopy;
        std::string valueCopy;
        std::string_view key = szKey;
        std::string_view value = szValue;
        if (inside_block(*ppHash, szKey)) {
            key = keyCopy.assign(szKey);
        }
        if (inside_block(*ppHash, szValue)) {
            value = valueCopy.assign(szValue);
        }
        return set_value(ppHash, key, value);
    });
}

const char *TLIBCSzHashGetValue(const TLIBSZHASH *pHash, const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != pHash, pHash) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey)) {
        return nullptr;
    }
    Probe where = probe(pHash, szKey);
    // The pointer leads into the block. A later set that grows the hash frees the block, and the
    // pointer is then no longer valid.
    return where.found >= 0 ? text_at(pHash, pHash->slots[where.found].value) : nullptr;
}

const char *TLIBCSzHashRemoveKey(PTLIBSZHASH pHash, const char *szKey) {
    if (TLIBC_ARG_INVALID(((void *)0) != pHash, pHash) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey)) {
        return nullptr;
    }
    Probe where = probe(pHash, szKey);
    if (where.found < 0) {
        return nullptr;
    }
    // The value offset stays: it marks the slot deleted so that probing goes on past it.
    TLIBSZHASH_SLOT &slot = pHash->slots[where.found];
    slot.key = 0;
    --pHash->nItems;
    // The returned text still lies in the block. A later grow frees those bytes and a reset lets
    // them be written over.
    return text_at(pHash, slot.value);
}

int TLIBCSzHashEnumKey(const TLIBSZHASH *pHash, PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != pHash, pHash)) {
        return -1;
    }
    // A null list only asks for the number of keys.
    if (ppList == nullptr) {
        return static_cast<int>(pHash->nItems);
    }
    if (TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        std::vector<uint32_t> positions;
        positions.reserve(pHash->nItems);
        // Keys come out in slot order, not in the order they were inserted. If one push fails, all
        // the pushes already made are undone.
        for (uint32_t i = 0; i < pHash->nSlots; ++i) {
            const TLIBSZHASH_SLOT &slot = pHash->slots[i];
            if (slot.key == 0) {
                continue;
            }
            int position = TLIBCSzListPush(ppList, text_at(pHash, slot.key));
            if (position < 0) {
                tarnsdk::szlist_undo_inserts(*ppList, positions);
                return -1;
            }
            positions.push_back(static_cast<uint32_t>(position));
        }
        return static_cast<int>(pHash->nItems);
    });
}

} // extern "C"
