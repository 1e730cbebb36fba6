// Union and intersection of lists for the sorted and unsorted combinations.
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

// One row per pair of lists: the sort mode and items of each list, then the items the union and
// the intersection must hold, in order.
struct SetCase {
    const char *name;
    int firstMode; // applied before the items are pushed
    Texts first;
    int otherMode;
    Texts other;
    Texts unionResult;
    Texts intersection;
};

// Worked row "both unsorted": the union keeps first's x, y, z and appends other's items it lacks,
// once each, so w, then y skipped, then v, then the second w skipped. "only other sorted" expects
// first's items that other lacks, in first's order, followed by other's sorted items. Texts that
// differ only by case stay apart in unsorted lists, so that row's intersection is empty. In the
// case-insensitive row, BANANA matches banana and the first list's spelling is kept.
const SetCase kSetCases[] = {
    {"both unsorted",
     0,
     {"x", "y", "z"},
     0,
     {"w", "y", "v", "w"},
     {"x", "y", "z", "w", "v"},
     {"y"}},
    {"first sorted", 1, {"x", "z", "y"}, 0, {"w", "y", "v"}, {"v", "w", "x", "y", "z"}, {"y"}},
    {"only other sorted", 0, {"z", "x", "y"}, 1, {"y", "w", "v"}, {"z", "x", "v", "w", "y"}, {"y"}},
    {"both sorted", 1, {"b", "d"}, 1, {"a", "b", "c"}, {"a", "b", "c", "d"}, {"b"}},
    {"unsorted texts differ by case", 0, {"Key"}, 0, {"key"}, {"Key", "key"}, {}},
    {"case-insensitive",
     0x10,
     {"banana", "Apple"},
     0,
     {"BANANA", "cherry"},
     {"Apple", "banana", "cherry"},
     {"banana"}},
};

// The mode is set before pushing, so each push lands at its sorted place in a sorted list.
void fill(List &list, int mode, const Texts &texts) {
    TLIBCSzListSort(list.get(), mode);
    tarntest::push_all(list.address(), texts);
}

// The union may have to enlarge the first list, so TLIBCSzListOr takes the address of the caller's
// pointer, and the test checks that the returned list is the one the holder now points to.
TEST(SzListOr, BuildsTheUnionInPlace) {
    for (const SetCase &c : kSetCases) {
        List first;
        List other;
        fill(first, c.firstMode, c.first);
        fill(other, c.otherMode, c.other);
        // Flags 0 asks for the result in the first list itself.
        PTLIBSZLIST result = TLIBCSzListOr(first.address(), other.get(), 0);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result, first.get()) << c.name << ": the caller's pointer is updated";
        EXPECT_EQ(items(result), c.unionResult) << c.name;
    }
}

// Intersection only removes items, so TLIBCSzListAnd takes the list itself and must hand back the
// same pointer.
TEST(SzListAnd, KeepsCommonItemsInPlace) {
    for (const SetCase &c : kSetCases) {
        List first;
        List other;
        fill(first, c.firstMode, c.first);
        fill(other, c.otherMode, c.other);
        PTLIBSZLIST before = first.get();
        EXPECT_EQ(TLIBCSzListAnd(first.get(), other.get(), 0), before) << c.name;
        Texts expected = c.intersection;
        EXPECT_EQ(items(first.get()), expected) << c.name;
    }
}

// With TLIBC_SZLIST_NEW_RESULT both operations build a fresh list and leave the first list's
// pointer and items exactly as they were.
TEST(SzListSetOps, NewResultFlagLeavesTheFirstListAlone) {
    for (const SetCase &c : kSetCases) {
        List first;
        List other;
        fill(first, c.firstMode, c.first);
        fill(other, c.otherMode, c.other);
        PTLIBSZLIST before = first.get();
        // Snapshot of the items, compared after both calls to prove nothing changed.
        Texts firstItems = items(first.get());
        List unionList(TLIBCSzListOr(first.address(), other.get(), TLIBC_SZLIST_NEW_RESULT));
        List intersection(TLIBCSzListAnd(first.get(), other.get(), TLIBC_SZLIST_NEW_RESULT));
        ASSERT_NE(unionList.get(), nullptr) << c.name;
        ASSERT_NE(intersection.get(), nullptr) << c.name;
        EXPECT_EQ(first.get(), before) << c.name;
        EXPECT_NE(unionList.get(), before) << c.name;
        EXPECT_NE(intersection.get(), before) << c.name;
        EXPECT_EQ(items(first.get()), firstItems) << c.name;
        EXPECT_EQ(items(unionList.get()), c.unionResult) << c.name;
        EXPECT_EQ(items(intersection.get()), c.intersection) << c.name;
    }
}

// Union of "m" with "z" and "a" gives a, m, z. Pushing "n" afterwards lands between m and z, which
// shows the result is still a sorted list and not only sorted once.
TEST(SzListSetOps, ResultOfASortedFirstListStaysSorted) {
    List first;
    List other;
    fill(first, TLIBC_SZLIST_SORT_BYTES, {"m"});
    fill(other, 0, {"z", "a"});
    ASSERT_NE(TLIBCSzListOr(first.address(), other.get(), 0), nullptr);
    EXPECT_EQ(first->sortMode, static_cast<uint32_t>(TLIBC_SZLIST_SORT_BYTES));
    TLIBCSzListPush(first.address(), "n");
    EXPECT_EQ(items(first.get()), (Texts{"a", "m", "n", "z"}));
}

// A byte-sorted list and a case-sorted list cannot be combined: both operations return null with
// TLIBC_ERR_BAD_PARAMETER and leave the first list untouched.
TEST(SzListSetOps, DifferentSortedModesAreRejected) {
    List first;
    List other;
    fill(first, TLIBC_SZLIST_SORT_BYTES, {"a"});
    fill(other, TLIBC_SZLIST_SORT_CASE, {"a"});
    PTLIBSZLIST before = first.get();
    // Cleared before each call, so the error seen comes from that call alone.
    clear_error();
    EXPECT_EQ(TLIBCSzListOr(first.address(), other.get(), 0), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(first.get(), before);
    clear_error();
    EXPECT_EQ(TLIBCSzListAnd(first.get(), other.get(), 0), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(items(first.get()), (Texts{"a"}));
}

// Odd i go to first and even i to other, 100 each, all distinct, so the union must be first's
// items followed by every item of other in its own order.
TEST(SzListSetOps, UnionGrowsTheFirstList) {
    List first;
    List other;
    Texts expected;
    for (int i = 0; i < 200; ++i) {
        std::string text = "entry-" + std::to_string(i);
        TLIBCSzListPush((i % 2 ? first : other).address(), text.c_str());
    }
    expected = items(first.get());
    for (const std::string &text : items(other.get())) {
        expected.push_back(text);
    }
    ASSERT_NE(TLIBCSzListOr(first.address(), other.get(), 0), nullptr);
    EXPECT_EQ(items(first.get()), expected);
}

} // namespace
