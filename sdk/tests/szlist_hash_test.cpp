// The string hash: hash function, probing past deleted slots, growth, enumeration.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "str_test_support.h"
#include "tarnsdk/szlist.h"

namespace {

using tarntest::clear_error;
using tarntest::items;
using tarntest::List;
using Texts = std::vector<std::string>;

/* Owns a hash for the length of a test. */
class Hash {
  public:
    // A requested size below the minimum still gives the 512-byte string area, as SzHashAlloc
    // checks.
    explicit Hash(int size = 512) : hash_(TLIBCSzHashAlloc(size)) {}
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;
    ~Hash() { TLIBCSzHashFree(hash_); }
    PTLIBSZHASH get() const { return hash_; }
    // Calls that may grow the hash take the address, because growth replaces the block. Updating
    // the member keeps the destructor freeing the current block.
    PTLIBSZHASH *address() { return &hash_; }
    PTLIBSZHASH operator->() const { return hash_; }

  private:
    PTLIBSZHASH hash_;
};

// Gives a distinct key for each i: 0 gives key100, 1000 gives key1100.
std::string key(int i) {
    return "key" + std::to_string(100 + i);
}

// The expected values split the key into 4-byte little-endian words, with a short last word padded
// by zeros. The words are summed as uint32_t and taken modulo nSlots. Example: "abcde" is
// 0x64636261 + 0x65. Two 0xFFFFFFFF words wrap to 0xFFFFFFFE.
TEST(SzHashKey, SumsLittleEndianWordsModuloSlots) {
    const struct {
        const char *key;
        uint32_t nSlots;
        uint32_t expected;
    } cases[] = {
        {"", 31, 0},
        {"a", 31, 0x61 % 31},
        {"abcd", 31, 0x64636261u % 31},
        {"abcde", 31, (0x64636261u + 0x65u) % 31},
        {"abcdefg", 119, (0x64636261u + 0x676665u) % 119},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 31, 0xFFFFFFFEu % 31}, // unsigned wrap-around
        {"\x80", 471, 0x80u % 471},                                 // bytes are unsigned
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TLIBCSzHashKey(c.key, c.nSlots), c.expected) << c.key;
    }
}

// The slot count starts at 31 whatever size is asked for. Only the string area follows the
// request, with 512 as its floor.
TEST(SzHashAlloc, NewHashHas31SlotsAndTheMinimumArea) {
    const struct {
        int requested;
        uint32_t cbTotal;
    } cases[] = {{0, 512}, {100, 512}, {-3, 512}, {4096, 4096}};
    for (const auto &c : cases) {
        Hash hash(c.requested);
        ASSERT_NE(hash.get(), nullptr);
        EXPECT_EQ(hash->nSlots, 31u);
        EXPECT_EQ(hash->cbTotal, c.cbTotal);
        EXPECT_EQ(hash->cbFree, c.cbTotal);
        EXPECT_EQ(hash->nItems, 0u);
    }
}

TEST(SzHashSetValue, StoresAndOverwritesValues) {
    Hash hash;
    int slot = TLIBCSzHashSetValue(hash.address(), "name", "first value");
    // With no collision, the returned slot is simply the key's hash over the 31 slots.
    EXPECT_EQ(slot, static_cast<int>(TLIBCSzHashKey("name", 31)));
    const char *stored = TLIBCSzHashGetValue(hash.get(), "name");
    EXPECT_STREQ(stored, "first value");
    uint32_t freeBefore = hash->cbFree;

    // A value no longer than the stored one overwrites it in place: the same pointer comes back,
    // and no area is used.
    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "name", "short"), slot);
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), "name"), stored) << "written in place";
    EXPECT_EQ(hash->cbFree, freeBefore);

    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "name", "a longer value now"), slot);
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "name"), "a longer value now");
    // 19 is the 18 characters plus the NUL of the new value. The old value's bytes are not
    // reclaimed.
    EXPECT_EQ(hash->cbFree, freeBefore - 19);
    EXPECT_EQ(hash->nItems, 1u);
}

TEST(SzHashSetValue, KeysDifferingInCaseAreDifferentKeys) {
    Hash hash;
    TLIBCSzHashSetValue(hash.address(), "Key", "upper");
    TLIBCSzHashSetValue(hash.address(), "key", "lower");
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "Key"), "upper");
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "key"), "lower");
    // Keys compare byte for byte, so "KEY" matches neither stored key.
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), "KEY"), nullptr);
    EXPECT_EQ(hash->nItems, 2u);
}

TEST(SzHashRemoveKey, ProbingContinuesPastTheDeletedSlot) {
    // "a" (0x61) and "B" (0x42) both hash to slot 4 of 31.
    ASSERT_EQ(TLIBCSzHashKey("a", 31), TLIBCSzHashKey("B", 31));
    Hash hash;
    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "a", "1"), 4);
    // Slot 4 is taken, so "B" is probed into the next slot.
    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "B", "2"), 5);
    EXPECT_STREQ(TLIBCSzHashRemoveKey(hash.get(), "a"), "1");
    // A cleared key offset with a kept value offset marks the slot deleted rather than never used,
    // so the lookup of "B" keeps probing past slot 4 instead of stopping there.
    EXPECT_EQ(hash->slots[4].key, 0u);
    EXPECT_NE(hash->slots[4].value, 0u) << "the value offset marks the slot deleted";
    EXPECT_EQ(hash->nItems, 1u);
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "B"), "2");
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), "a"), nullptr);
    EXPECT_EQ(TLIBCSzHashRemoveKey(hash.get(), "a"), nullptr);

    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "a", "3"), 4) << "the deleted slot is reused";
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "a"), "3");
    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "B", "4"), 5) << "no second copy of B";
    EXPECT_EQ(hash->nItems, 2u);
}

// Growth happens when fewer than a quarter of the slots would be free. With 31 slots and 24 keys,
// 7 are free and 7×4 = 28 < 31, so the 25th insertion grows the table to 119. With 90 of 119
// present, 29×4 = 116 < 119, so the next insertion grows it to 471.
TEST(SzHashSetValue, SlotTableGrowsWhenLessThanAQuarterIsFree) {
    Hash hash;
    for (int i = 0; i < 100; ++i) {
        ASSERT_GE(TLIBCSzHashSetValue(hash.address(), key(i).c_str(), "v"), 0);
        int count = i + 1;
        // Growth happens on the insertion that finds 24 (then 90) keys present.
        uint32_t expected = count <= 24 ? 31 : (count <= 90 ? 119 : 471);
        ASSERT_EQ(hash->nSlots, expected) << "after " << count << " keys";
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), key(i).c_str()), "v") << key(i);
    }
    EXPECT_EQ(hash->nItems, 100u);
}

TEST(SzHashSetValue, StringAreaGrowsByTheAverageEntrySize) {
    Hash hash;
    std::string big(600, 'v');
    ASSERT_GE(TLIBCSzHashSetValue(hash.address(), "k", big.c_str()), 0);
    // The room needed is 2 bytes for "k" plus NUL and 601 for the value plus NUL.
    uint32_t needed = 2 + 601;
    // Empty hash: the average is the needed room, for each of the 31 free slots.
    EXPECT_EQ(hash->cbTotal, 512 + needed * 31 + needed);
    EXPECT_EQ(hash->cbFree, hash->cbTotal - needed);
    EXPECT_EQ(hash->nSlots, 31u);
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), "k"), big);

    // Twenty entries of 7 + 41 bytes outgrow the 512-byte area without touching the slot count,
    // and every value must survive the area's growth.
    Hash filled;
    for (int i = 0; i < 20; ++i) {
        std::string value(40, static_cast<char>('a' + i));
        ASSERT_GE(TLIBCSzHashSetValue(filled.address(), key(i).c_str(), value.c_str()), 0);
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(TLIBCSzHashGetValue(filled.get(), key(i).c_str()),
                  std::string(40, static_cast<char>('a' + i)));
    }
}

// Both texts point into the hash's own block, so SetValue must copy them before the growth frees
// that block.
TEST(SzHashSetValue, KeyAndValueTakenFromTheSameHashSurviveGrowth) {
    Hash hash;
    for (int i = 0; i < 24; ++i) {
        TLIBCSzHashSetValue(hash.address(), key(i).c_str(), key(i + 1000).c_str());
    }
    ASSERT_EQ(hash->nSlots, 31u);
    // This key is key1103 and its value is key1104. After the insertion, key1103 must map to
    // key1104.
    const char *newKey = TLIBCSzHashGetValue(hash.get(), key(3).c_str());
    const char *value = TLIBCSzHashGetValue(hash.get(), key(4).c_str());
    // The 25th key grows the table, which frees the block both texts live in.
    ASSERT_NE(TLIBCSzHashSetValue(hash.address(), newKey, value), -1);
    ASSERT_EQ(hash->nSlots, 119u);
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), key(1003).c_str()), key(1004));
}

// Keys come out in slot order and are appended after the list's existing items. A null list only
// counts them, and a null hash gives -1.
TEST(SzHashEnumKey, ListsPresentKeysInSlotOrder) {
    Hash hash;
    TLIBCSzHashSetValue(hash.address(), "B", "2"); // slot 4
    TLIBCSzHashSetValue(hash.address(), "a", "1"); // slot 5
    TLIBCSzHashSetValue(hash.address(), "c", "3"); // slot 6 (0x63 % 31 = 6)
    TLIBCSzHashRemoveKey(hash.get(), "a");
    List list;
    TLIBCSzListPush(list.address(), "existing");
    EXPECT_EQ(TLIBCSzHashEnumKey(hash.get(), list.address()), 2);
    EXPECT_EQ(items(list.get()), (Texts{"existing", "B", "c"}));
    EXPECT_EQ(TLIBCSzHashEnumKey(hash.get(), nullptr), 2);
    EXPECT_EQ(TLIBCSzHashEnumKey(nullptr, nullptr), -1);
}

// 200 keys grow the table to 471 slots, and removing every third key (67 of them) leaves 133. The
// result is compared as a set because slot order differs from insertion order. The size check
// catches a key listed twice.
TEST(SzHashEnumKey, ManyKeysAfterRemovals) {
    Hash hash;
    for (int i = 0; i < 200; ++i) {
        TLIBCSzHashSetValue(hash.address(), key(i).c_str(), "v");
    }
    std::set<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        if (i % 3 == 0) {
            EXPECT_NE(TLIBCSzHashRemoveKey(hash.get(), key(i).c_str()), nullptr);
        } else {
            expected.insert(key(i));
        }
    }
    List list;
    EXPECT_EQ(TLIBCSzHashEnumKey(hash.get(), list.address()), static_cast<int>(expected.size()));
    Texts listed = items(list.get());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size());
}

// Reset empties the slots and the whole area but keeps both the slot count and the area size.
TEST(SzHashReset, EmptiesTheHashAndFreesTheArea) {
    Hash hash;
    for (int i = 0; i < 30; ++i) {
        TLIBCSzHashSetValue(hash.address(), key(i).c_str(), "value");
    }
    uint32_t slots = hash->nSlots;
    TLIBCSzHashReset(hash.get());
    EXPECT_EQ(hash->nItems, 0u);
    EXPECT_EQ(hash->cbFree, hash->cbTotal);
    EXPECT_EQ(hash->nSlots, slots);
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), key(1).c_str()), nullptr);
    EXPECT_EQ(TLIBCSzHashEnumKey(hash.get(), nullptr), 0);
    EXPECT_GE(TLIBCSzHashSetValue(hash.address(), "again", "1"), 0);
    EXPECT_STREQ(TLIBCSzHashGetValue(hash.get(), "again"), "1");
}

// Every call runs while the array is initialized, in order, before any expectation is checked.
TEST(SzHashArguments, NullArgumentsAreBadParameters) {
    Hash hash;
    PTLIBSZHASH none = nullptr;
    const struct {
        const char *call;
        bool failed;
    } calls[] = {
        {"set null address", TLIBCSzHashSetValue(nullptr, "k", "v") == -1},
        {"set null hash", TLIBCSzHashSetValue(&none, "k", "v") == -1},
        {"set null key", TLIBCSzHashSetValue(hash.address(), nullptr, "v") == -1},
        {"set null value", TLIBCSzHashSetValue(hash.address(), "k", nullptr) == -1},
        {"get null key", TLIBCSzHashGetValue(hash.get(), nullptr) == nullptr},
        {"remove null hash", TLIBCSzHashRemoveKey(nullptr, "k") == nullptr},
    };
    for (const auto &c : calls) {
        EXPECT_TRUE(c.failed) << c.call;
    }
    clear_error();
    EXPECT_EQ(TLIBCSzHashSetValue(hash.address(), "k", nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    clear_error();
    EXPECT_EQ(TLIBCSzHashGetValue(hash.get(), "absent"), nullptr);
    // A missing key returns null without recording an error, unlike a null argument.
    EXPECT_EQ(TLIBCErrGet(), 0) << "a missing key is not an error";
    // None of the failing calls stored anything, and freeing a null hash is accepted.
    EXPECT_EQ(hash->nItems, 0u);
    TLIBCSzHashFree(nullptr);
}

} // namespace
