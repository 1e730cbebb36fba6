// Sorted lists: byte order and case-insensitive UTF-8 order, binary search, re-sorting.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "str_test_support.h"
#include "tarnsdk/szlist.h"

namespace {

using tarntest::clear_error;
using tarntest::items;
using tarntest::List;
using Texts = std::vector<std::string>;

// Push returns the index where the item landed: "b" at 0, then "a" at 0 (pushing b to 1), then "c"
// at 2.
TEST(SzListSorted, PushKeepsByteOrder) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    EXPECT_EQ(TLIBCSzListPush(list.address(), "b"), 0);
    EXPECT_EQ(TLIBCSzListPush(list.address(), "a"), 0);
    EXPECT_EQ(TLIBCSzListPush(list.address(), "c"), 2);
    // In a sorted list the index passed to Insert is ignored: "bb" sorts between "b" and "c", at
    // 2.
    EXPECT_EQ(TLIBCSzListInsert(list.address(), 0, "bb"), 2) << "the index is ignored";
    EXPECT_EQ(items(list.get()), (Texts{"a", "b", "bb", "c"}));
    EXPECT_EQ(TLIBCSzListFind(list.get(), "bb"), 2);
    // Byte order search is exact: "B" is not found even though "b" is present.
    EXPECT_EQ(TLIBCSzListFind(list.get(), "B"), -1);
    EXPECT_EQ(TLIBCSzListFind(list.get(), "d"), -1);
}

// Duplicates are kept, and Find returns the first of the run of equal items: the three "m" sit at
// 2 to 4, so 2.
TEST(SzListSorted, FindReturnsTheFirstOfEqualItems) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    tarntest::push_all(list.address(), {"m", "a", "m", "z", "m", "b"});
    EXPECT_EQ(items(list.get()), (Texts{"a", "b", "m", "m", "m", "z"}));
    EXPECT_EQ(TLIBCSzListFind(list.get(), "m"), 2);
}

TEST(SzListSorted, ManyItemsStayInOrder) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    Texts expected;
    for (int i = 0; i < 300; ++i) {
        // Since 919 and 1000 share no factor, i * 7919 % 1000 differs for every i below 1000, so
        // this gives 300 distinct four-digit texts from 1000 to 1999, for which byte order equals
        // numeric order; i = 1 gives "1919".
        std::string text = std::to_string((i * 7919) % 1000 + 1000);
        TLIBCSzListPush(list.address(), text.c_str());
        expected.push_back(text);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items(list.get()), expected);
    // Every 37th item is looked up and fetched back, so Find must return an index that holds
    // exactly that text.
    for (int i = 0; i < 300; i += 37) {
        EXPECT_EQ(TLIBCSzListGet(list.get(), TLIBCSzListFind(list.get(), expected[i].c_str())),
                  expected[i]);
    }
}

TEST(SzListSort, SortsAnUnsortedListAndDropsPlaceholders) {
    List list;
    tarntest::push_all(list.address(), {"pear", "apple"});
    // Index 4 lies past the end of a two-item list; once sorted, the list holds only the three
    // texts, with no entries for the skipped indexes.
    TLIBCSzListInsert(list.address(), 4, "fig");
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    EXPECT_EQ(list->sortMode, static_cast<uint32_t>(TLIBC_SZLIST_SORT_BYTES));
    EXPECT_EQ(items(list.get()), (Texts{"apple", "fig", "pear"}));
}

TEST(SzListSort, CaseInsensitiveOrder) {
    List list;
    tarntest::push_all(list.address(), {"cherry", "Banana", "apple", "éclair"});
    // Case-insensitive order puts Banana between apple and cherry; éclair sorts after cherry.
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_CASE);
    EXPECT_EQ(items(list.get()), (Texts{"apple", "Banana", "cherry", "éclair"}));
    // "BLUEBERRY" compares after "Banana" and before "cherry" when case is ignored, so it lands at
    // 2 and the rest shift up.
    EXPECT_EQ(TLIBCSzListPush(list.address(), "BLUEBERRY"), 2);
    EXPECT_EQ(TLIBCSzListCaseFind(list.get(), "banana"), 1);
    // ÉCLAIR finds éclair, so case is folded for non-ASCII UTF-8 letters too.
    EXPECT_EQ(TLIBCSzListCaseFind(list.get(), "ÉCLAIR"), 4);
    EXPECT_EQ(TLIBCSzListCaseFind(list.get(), "date"), -1);
}

TEST(SzListSort, ChangingTheSortedOrderSortsAgain) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    tarntest::push_all(list.address(), {"apple", "Banana", "cherry"});
    // In byte order the capital B comes before every lowercase letter, so Banana leads.
    ASSERT_EQ(items(list.get()), (Texts{"Banana", "apple", "cherry"}));
    // Changing a sorted list to the other sorted mode sorts it again; apple now leads.
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_CASE);
    EXPECT_EQ(items(list.get()), (Texts{"apple", "Banana", "cherry"}));
    EXPECT_EQ(TLIBCSzListCaseFind(list.get(), "BANANA"), 1);
}

TEST(SzListSort, UnsortedModeKeepsTheOrderAndUnknownFlagsAreRejected) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    tarntest::push_all(list.address(), {"b", "a"});
    // Going back to unsorted keeps the current order, and later pushes append, so "0" ends up
    // last.
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_UNSORTED);
    EXPECT_EQ(list->sortMode, 0u);
    TLIBCSzListPush(list.address(), "0");
    EXPECT_EQ(items(list.get()), (Texts{"a", "b", "0"}));
    clear_error();
    // A mode value the library does not accept is rejected with TLIBC_ERR_BAD_PARAMETER and leaves
    // the list unsorted.
    TLIBCSzListSort(list.get(), 0x11);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(list->sortMode, 0u);
}

// Find needs a byte-sorted or unsorted list and CaseFind a case-sorted or unsorted one; the
// mismatch gives -1 with TLIBC_ERR_BAD_PARAMETER.
TEST(SzListFind, EachFindRejectsTheOtherSortedMode) {
    List bytes;
    List caseless;
    TLIBCSzListSort(bytes.get(), TLIBC_SZLIST_SORT_BYTES);
    TLIBCSzListSort(caseless.get(), TLIBC_SZLIST_SORT_CASE);
    TLIBCSzListPush(bytes.address(), "a");
    TLIBCSzListPush(caseless.address(), "a");
    clear_error();
    EXPECT_EQ(TLIBCSzListFind(caseless.get(), "a"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    clear_error();
    EXPECT_EQ(TLIBCSzListCaseFind(bytes.get(), "a"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

// An unsorted list is searched from the start: Find matches bytes exactly and gives 2 for "KEY",
// while CaseFind returns the first item equal when case is ignored, "Key" at 0.
TEST(SzListFind, UnsortedListsAreSearchedInOrder) {
    List list;
    tarntest::push_all(list.address(), {"Key", "key", "KEY"});
    EXPECT_EQ(TLIBCSzListFind(list.get(), "KEY"), 2);
    EXPECT_EQ(TLIBCSzListCaseFind(list.get(), "kEy"), 0);
    clear_error();
    EXPECT_EQ(TLIBCSzListFind(list.get(), "none"), -1);
    EXPECT_EQ(TLIBCErrGet(), 0) << "not finding is not an error";
}

// Set replaces the item and moves it to its sorted place, returning the new index: a replaced by d
// moves to 2, then d replaced by a-long-one moves to 0. A longer text than the one replaced is
// accepted.
TEST(SzListSet, SortedListIsSortedAgain) {
    List list;
    TLIBCSzListSort(list.get(), TLIBC_SZLIST_SORT_BYTES);
    tarntest::push_all(list.address(), {"a", "b", "c"});
    EXPECT_EQ(TLIBCSzListSet(list.address(), 0, "d"), 2);
    EXPECT_EQ(items(list.get()), (Texts{"b", "c", "d"}));
    EXPECT_EQ(TLIBCSzListSet(list.address(), 2, "a-long-one"), 0);
    EXPECT_EQ(items(list.get()), (Texts{"a-long-one", "b", "c"}));
}

} // namespace
