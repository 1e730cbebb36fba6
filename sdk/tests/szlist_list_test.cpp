// The string list block: sizes, growth, placeholders, item edits and argument checks.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "str_test_support.h"
#include "tarnsdk/str.h"
#include "tarnsdk/szlist.h"

namespace {

using tarntest::clear_error;
using tarntest::items;
using tarntest::List;
using Texts = std::vector<std::string>;

// Sizes below 512 are raised to 512. The header takes 24 bytes, and emptyItem points to the
// block's last byte, which placeholders share as their empty text.
TEST(SzListAlloc, AppliesTheMinimumSize) {
    const struct {
        int requested;
        uint32_t cbAlloc;
    } cases[] = {{100, 512}, {-1, 512}, {0, 512}, {512, 512}, {1000, 1000}};
    for (const auto &c : cases) {
        List list(c.requested);
        ASSERT_NE(list.get(), nullptr);
        EXPECT_EQ(list->cbAlloc, c.cbAlloc) << c.requested;
        EXPECT_EQ(list->cbFree, c.cbAlloc - 24) << c.requested;
        EXPECT_EQ(list->nItem, 0u);
        EXPECT_EQ(list->sortMode, 0u);
        EXPECT_EQ(list->emptyItem, c.cbAlloc - 1);
    }
}

TEST(SzListPush, DoublesTheBlockOnlyWhenFreeRoomIsTooSmall) {
    List list(100);
    Texts pushed;
    std::vector<uint32_t> sizes{list->cbAlloc};
    for (int i = 0; i < 400; ++i) {
        // Each push costs 13 bytes: 9 for the text and its NUL, plus 4 for its offset.
        std::string text = "item" + std::to_string(1000 + i); // 8 bytes: 9 + 4 of room
        uint32_t freeBefore = list->cbFree;
        uint32_t sizeBefore = list->cbAlloc;
        ASSERT_EQ(TLIBCSzListPush(list.address(), text.c_str()), i);
        pushed.push_back(text);
        // Growth must happen only when the 13 bytes no longer fit, and then the block doubles. The
        // block starts at 512 because 100 is below the minimum.
        if (freeBefore >= 13) {
            EXPECT_EQ(list->cbAlloc, sizeBefore) << "no growth while the item fits";
            EXPECT_EQ(list->cbFree, freeBefore - 13);
        } else {
            EXPECT_EQ(list->cbAlloc, sizeBefore * 2);
        }
        if (list->cbAlloc != sizes.back()) {
            sizes.push_back(list->cbAlloc);
        }
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{512, 1024, 2048, 4096, 8192}));
    EXPECT_EQ(items(list.get()), pushed);
    // 400 pushes cost 5200 bytes, which fit in the final 8192-byte block.
    EXPECT_EQ(list->cbFree, list->cbAlloc - 24 - 400 * 13);
}

TEST(SzListInsert, IndexBeyondTheEndLeavesPlaceholders) {
    List list;
    tarntest::push_all(list.address(), {"a", "b"});
    uint32_t freeBefore = list->cbFree;
    EXPECT_EQ(TLIBCSzListInsert(list.address(), 5, "f"), 5);
    EXPECT_EQ(list->nItem, 6u);
    EXPECT_EQ(items(list.get()), (Texts{"a", "b", "", "", "", "f"}));
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(list->items[i], list->emptyItem) << i;
    }
    // Four offsets are added (indexes 2 to 5), but only "f" and its NUL take string room. The
    // placeholders take none.
    EXPECT_EQ(list->cbFree, freeBefore - 2 - 4 * 4);
}

TEST(SzListInsert, IndexInsideShiftsLaterItems) {
    List list;
    tarntest::push_all(list.address(), {"a", "c"});
    EXPECT_EQ(TLIBCSzListInsert(list.address(), 1, "b"), 1);
    EXPECT_EQ(TLIBCSzListPushFront(list.address(), "0"), 0);
    EXPECT_EQ(items(list.get()), (Texts{"0", "a", "b", "c"}));
}

// An index this far out needs an offset table that cannot be allocated. The call fails with
// OUT_OF_MEMORY and leaves the list as it was.
TEST(SzListInsert, FarIndexThatCannotBeAddressedFails) {
    List list;
    TLIBCSzListPush(list.address(), "keep");
    clear_error();
    EXPECT_EQ(TLIBCSzListInsert(list.address(), 0x7FFFFFFF, "x"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(items(list.get()), (Texts{"keep"}));
}

TEST(SzListCompact, RemovesPlaceholdersButKeepsEmptyStrings) {
    List list;
    TLIBCSzListPush(list.address(), ""); // the very first string: must not become a placeholder
    // Index 3 after one item leaves placeholders at 1 and 2. Compact drops only entries that point
    // to the shared empty item, not pushed empty strings.
    TLIBCSzListInsert(list.address(), 3, "x");
    TLIBCSzListPush(list.address(), "");
    ASSERT_EQ(list->nItem, 5u);
    TLIBCSzListCompact(list.get());
    EXPECT_EQ(items(list.get()), (Texts{"", "x", ""}));
}

TEST(SzListExpand, KeepsItemsAndPlaceholders) {
    List list;
    TLIBCSzListPush(list.address(), "a");
    TLIBCSzListInsert(list.address(), 2, "c");
    // Removing index 0 moves the placeholder to index 0 and "c" to index 1.
    TLIBCSzListRemove(list.get(), 0);
    ASSERT_EQ(TLIBCSzListExpand(list.address()), 0);
    EXPECT_EQ(list->cbAlloc, 1024u);
    EXPECT_EQ(items(list.get()), (Texts{"", "c"}));
    EXPECT_EQ(list->items[0], list->emptyItem);
    // Expand doubles the block to 1024 and copies only live strings: two offsets and "c" with its
    // NUL.
    EXPECT_EQ(list->cbFree, 1024u - 24 - 2 * 4 - 2) << "removed strings are not copied";
}

TEST(SzListRemove, ReturnsTheItemAndShiftsTheRest) {
    List list;
    tarntest::push_all(list.address(), {"a", "b", "c", "d"});
    EXPECT_STREQ(TLIBCSzListRemove(list.get(), 1), "b");
    EXPECT_STREQ(TLIBCSzListShift(list.get()), "a");
    EXPECT_STREQ(TLIBCSzListPop(list.get()), "d");
    EXPECT_EQ(items(list.get()), (Texts{"c"}));
    EXPECT_STREQ(TLIBCSzListPop(list.get()), "c");
    clear_error();
    EXPECT_EQ(TLIBCSzListPop(list.get()), nullptr);
    // Popping an empty list gives null and a bad-parameter error.
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    // After removing all four items, their offsets are reclaimed but their 8 string bytes are not.
    EXPECT_EQ(list->cbFree, list->cbAlloc - 24 - 8) << "string bytes are not reclaimed";
}

TEST(SzListSet, ShorterTextIsWrittenInPlace) {
    List list;
    tarntest::push_all(list.address(), {"long text", "other"});
    const char *before = TLIBCSzListGet(list.get(), 0);
    uint32_t freeBefore = list->cbFree;
    EXPECT_EQ(TLIBCSzListSet(list.address(), 0, "short"), 0);
    EXPECT_EQ(TLIBCSzListGet(list.get(), 0), before);
    EXPECT_EQ(list->cbFree, freeBefore);
    EXPECT_EQ(items(list.get()), (Texts{"short", "other"}));
}

TEST(SzListSet, LongerTextIsStoredAnew) {
    List list;
    tarntest::push_all(list.address(), {"ab", "other"});
    const char *before = TLIBCSzListGet(list.get(), 0);
    uint32_t freeBefore = list->cbFree;
    EXPECT_EQ(TLIBCSzListSet(list.address(), 0, "abcdef"), 0);
    EXPECT_NE(TLIBCSzListGet(list.get(), 0), before);
    // The longer text takes 7 new bytes ("abcdef" plus NUL). The item keeps its offset slot, so no
    // further 4 bytes are used.
    EXPECT_EQ(list->cbFree, freeBefore - 7);
    EXPECT_EQ(items(list.get()), (Texts{"abcdef", "other"}));
}

TEST(SzListSet, PlaceholderGetsItsOwnString) {
    List list;
    TLIBCSzListInsert(list.address(), 2, "c");
    // The new string must not overwrite the shared empty byte, so the other placeholder still
    // points to emptyItem.
    EXPECT_EQ(TLIBCSzListSet(list.address(), 0, "a"), 0);
    EXPECT_EQ(items(list.get()), (Texts{"a", "", "c"}));
    EXPECT_EQ(list->items[1], list->emptyItem);
}

TEST(SzListGrowth, TextTakenFromTheSameListSurvivesTheMove) {
    List list;
    std::string big(200, 'x');
    tarntest::push_all(list.address(), {big, "y"});
    // Filling until fewer than 205 bytes are free (200 + NUL + a 4-byte offset) forces the next
    // push of the big text to double the block. The text being pushed lives in that block.
    while (list->cbFree >= 205) {
        TLIBCSzListPush(list.address(), "filler");
    }
    uint32_t size = list->cbAlloc;
    ASSERT_GE(TLIBCSzListPush(list.address(), TLIBCSzListGet(list.get(), 0)), 0);
    EXPECT_EQ(list->cbAlloc, size * 2);
    EXPECT_EQ(TLIBCSzListGet(list.get(), static_cast<int>(list->nItem) - 1), big);

    // Set needs no new offset, so the threshold is 201 bytes: the same move must still copy the
    // source text before the old block goes.
    while (list->cbFree >= 201) {
        TLIBCSzListPush(list.address(), "filler");
    }
    size = list->cbAlloc;
    ASSERT_EQ(TLIBCSzListSet(list.address(), 1, TLIBCSzListGet(list.get(), 0)), 1);
    EXPECT_EQ(list->cbAlloc, size * 2);
    EXPECT_EQ(TLIBCSzListGet(list.get(), 1), big);
}

TEST(SzListReset, EmptiesTheListAndKeepsTheBlock) {
    List list;
    for (int i = 0; i < 100; ++i) {
        TLIBCSzListPush(list.address(), "some item text");
    }
    uint32_t size = list->cbAlloc;
    ASSERT_GT(size, 512u);
    // Reset empties the list but keeps the grown block, leaving all room but the 24-byte header
    // free.
    TLIBCSzListReset(list.get());
    EXPECT_EQ(list->cbAlloc, size);
    EXPECT_EQ(list->nItem, 0u);
    EXPECT_EQ(list->cbFree, size - 24);
    EXPECT_EQ(TLIBCSzListPush(list.address(), "again"), 0);
    EXPECT_EQ(items(list.get()), (Texts{"again"}));
}

TEST(SzListArguments, BadParametersAreRejected) {
    List list;
    TLIBCSzListPush(list.address(), "a");
    PTLIBSZLIST none = nullptr;
    // Every call runs while the array is initialized, before any expectation. The final check on
    // the items shows that none of them changed the list.
    const struct {
        const char *call;
        bool failed;
    } calls[] = {
        {"push to null address", TLIBCSzListPush(nullptr, "a") == -1},
        {"push to null list", TLIBCSzListPush(&none, "a") == -1},
        {"push null string", TLIBCSzListPush(list.address(), nullptr) == -1},
        {"insert negative", TLIBCSzListInsert(list.address(), -1, "a") == -1},
        {"get negative", TLIBCSzListGet(list.get(), -1) == nullptr},
        {"get past end", TLIBCSzListGet(list.get(), 1) == nullptr},
        {"get null list", TLIBCSzListGet(nullptr, 0) == nullptr},
        {"set past end", TLIBCSzListSet(list.address(), 1, "a") == -1},
        {"remove past end", TLIBCSzListRemove(list.get(), 1) == nullptr},
        {"find null", TLIBCSzListFind(list.get(), nullptr) == -1},
    };
    for (const auto &c : calls) {
        EXPECT_TRUE(c.failed) << c.call;
    }
    clear_error();
    EXPECT_EQ(TLIBCSzListGet(list.get(), 1), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(items(list.get()), (Texts{"a"}));
    // Freeing a null list is accepted.
    TLIBCSzListFree(nullptr);
}

} // namespace
