// Joining a list into one text, and the stored record of a list.
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// Both fields are in-out for Join: it may replace the buffer and update its size. The buffer is
// released with free().
struct JoinBuffer {
    char *data = nullptr;
    int size = 0;
    ~JoinBuffer() { free(data); }
};

TEST(SzListJoin, JoinsWithTheSeparator) {
    List list;
    tarntest::push_all(list.address(), {"a", "bc", "d"});
    JoinBuffer buffer;
    // The return and the size count the NUL: "a, bc, d" is 8 characters plus 1.
    EXPECT_EQ(TLIBCSzListJoin(list.get(), ", ", &buffer.data, &buffer.size), 9);
    EXPECT_STREQ(buffer.data, "a, bc, d");
    EXPECT_EQ(buffer.size, 9);
}

TEST(SzListJoin, PlaceholdersJoinAsEmptyTexts) {
    List list;
    TLIBCSzListInsert(list.address(), 2, "c");
    JoinBuffer buffer;
    // Inserting at index 2 leaves placeholders at 0 and 1, which join as empty texts: three
    // characters plus NUL give 4.
    EXPECT_EQ(TLIBCSzListJoin(list.get(), ",", &buffer.data, &buffer.size), 4);
    EXPECT_STREQ(buffer.data, ",,c");
}

TEST(SzListJoin, LargerBufferIsZeroFilledAndKept) {
    List list;
    TLIBCSzListPush(list.address(), "only");
    JoinBuffer buffer;
    buffer.size = 32;
    buffer.data = static_cast<char *>(malloc(32));
    memset(buffer.data, 'Z', 32);
    char *before = buffer.data;
    // A buffer that is already big enough is kept along with its size, and everything after the
    // text is zeroed. The return is still the needed 5 bytes.
    EXPECT_EQ(TLIBCSzListJoin(list.get(), ";", &buffer.data, &buffer.size), 5);
    EXPECT_EQ(buffer.data, before);
    EXPECT_EQ(buffer.size, 32);
    EXPECT_EQ(std::string(buffer.data, 32), "only" + std::string(28, '\0'));
}

TEST(SzListJoin, EmptyListGivesZeroAndBadArgumentsMinusOne) {
    List list;
    JoinBuffer buffer;
    EXPECT_EQ(TLIBCSzListJoin(list.get(), ",", &buffer.data, &buffer.size), 0);
    // A negative buffer size is rejected as a bad parameter, as are a null separator and a null
    // list.
    buffer.size = -1;
    clear_error();
    EXPECT_EQ(TLIBCSzListJoin(list.get(), ",", &buffer.data, &buffer.size), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    buffer.size = 0;
    EXPECT_EQ(TLIBCSzListJoin(list.get(), nullptr, &buffer.data, &buffer.size), -1);
    EXPECT_EQ(TLIBCSzListJoin(nullptr, ",", &buffer.data, &buffer.size), -1);
}

TEST(ListDBPack, RecordIsTheCompactedBlock) {
    List list;
    tarntest::push_all(list.address(), {"removed text", "kept", "also kept"});
    // With three items, index 4 leaves a placeholder at index 3. After the shift, the placeholder
    // is at index 2.
    TLIBCSzListInsert(list.address(), 4, "after gap");
    TLIBCSzListShift(list.get());
    int size = 0;
    void *record = TLIBCListDBPack(list.get(), &size);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(size, static_cast<int>(list->cbAlloc));
    const auto *packed = static_cast<const TLIBSZLIST *>(record);
    // Packing drops the shifted-out text's 13 bytes (12 characters plus NUL), so the record has
    // that much more free room than the list.
    EXPECT_EQ(packed->cbFree, list->cbFree + 13) << "the removed text is not stored";
    EXPECT_EQ(
        std::string(static_cast<const char *>(record), static_cast<size_t>(size)).find("removed"),
        std::string::npos);

    List unpacked(TLIBCListDBUnpack(record, size));
    free(record);
    ASSERT_NE(unpacked.get(), nullptr);
    EXPECT_EQ(items(unpacked.get()), (Texts{"kept", "also kept", "", "after gap"}));
    EXPECT_EQ(unpacked->items[2], unpacked->emptyItem);
    // The unpacked list is an ordinary, growable list: a push lands after its four items.
    EXPECT_EQ(TLIBCSzListPush(unpacked.address(), "more"), 4);
}

TEST(ListDBPack, ListOfPlaceholdersOnly) {
    List list;
    TLIBCSzListInsert(list.address(), 2, "gone");
    TLIBCSzListPop(list.get());
    int size = 0;
    void *record = TLIBCListDBPack(list.get(), &size);
    ASSERT_NE(record, nullptr);
    List unpacked(TLIBCListDBUnpack(record, size));
    free(record);
    ASSERT_NE(unpacked.get(), nullptr);
    EXPECT_EQ(items(unpacked.get()), (Texts{"", ""}));
    // The two placeholders share the empty item, and the popped "gone" is not stored, so only the
    // 24-byte header and two 4-byte offsets are used.
    EXPECT_EQ(unpacked->cbFree, unpacked->cbAlloc - 24 - 8);
}

TEST(ListDBUnpack, RejectsDamagedRecords) {
    List list;
    tarntest::push_all(list.address(), {"a", "b"});
    int size = 0;
    void *record = TLIBCListDBPack(list.get(), &size);
    ASSERT_NE(record, nullptr);
    std::string good(static_cast<const char *>(record), static_cast<size_t>(size));
    free(record);

    using Damage = void (*)(TLIBSZLIST *);
    const struct {
        const char *name;
        Damage damage;
    } cases[] = {
        {"item offset past the block", [](TLIBSZLIST *l) { l->items[1] = l->cbAlloc; }},
        {"item offset into the table", [](TLIBSZLIST *l) { l->items[0] = 8; }},
        {"too many items", [](TLIBSZLIST *l) { l->nItem = 1000; }},
        {"wrong size", [](TLIBSZLIST *l) { l->cbAlloc = 1024; }},
        {"unknown sort mode", [](TLIBSZLIST *l) { l->sortMode = 7; }},
        {"last byte not NUL",
         [](TLIBSZLIST *l) { reinterpret_cast<char *>(l)[l->cbAlloc - 1] = 'x'; }},
        {"free room inconsistent", [](TLIBSZLIST *l) { l->cbFree += 4; }},
    };
    for (const auto &c : cases) {
        // Aligned for the record header, as a packed record from malloc is (ARM needs it).
        std::vector<std::max_align_t> damaged(good.size() / sizeof(std::max_align_t) + 1);
        std::memcpy(damaged.data(), good.data(), good.size());
        c.damage(reinterpret_cast<TLIBSZLIST *>(damaged.data()));
        clear_error();
        // Each damage alone must make Unpack fail with a bad parameter.
        EXPECT_EQ(TLIBCListDBUnpack(damaged.data(), size), nullptr) << c.name;
        EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER) << c.name;
    }
    // The size passed in must equal the record's own size.
    EXPECT_EQ(TLIBCListDBUnpack(good.data(), size - 1), nullptr) << "length differs";
    // The undamaged record still unpacks, so each failure above is due only to its damage.
    List intact(TLIBCListDBUnpack(good.data(), size));
    ASSERT_NE(intact.get(), nullptr);
    EXPECT_EQ(items(intact.get()), (Texts{"a", "b"}));
}

} // namespace
