// Readers of sectioned files: one section into a hash, one value, and the list of sections.
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "section_test_support.h"
#include "tarnsdk/section.h"

namespace {

using sectiontest::error_code;
using Map = std::map<std::string, std::string>;

// The fixture writes "conf" with file() and reads it back through section(), value() and names().
// section() and names() also check that the count each call returns equals the number of items in
// the hash or list.
class SectionReadTest : public sectiontest::SectionFileTest {};

TEST_F(SectionReadTest, EntriesOfTheSectionOnly) {
    file("a=top\n"
         "[s]\n"
         "a = 1\n"
         "b=\" two \"\n"
         "c=x=y\n"
         "bare line\n"
         "=nokey\n"
         " \"\" =empty key\n"
         "#name=value\n"
         "; note\n"
         "a=3\n"
         "\n"
         "[t]\n"
         "d=4\n");
    // "a = 1" is trimmed to key a, and the later "a=3" replaces it. The quotes around " two " are
    // removed but the blanks inside them stay. "c=x=y" splits at the first "=". The "#name" line
    // counts as an entry, while "; note", the blank-keyed lines and "bare line" give none.
    EXPECT_EQ((Map{{"a", "3"}, {"b", " two "}, {"c", "x=y"}, {"#name", "value"}}), section("s"))
        << "a later line of a key wins; comment markers mean nothing inside a section";
    EXPECT_EQ((Map{{"d", "4"}}), section("t"));
    // section() turns a failure into an "<error>" entry, so an empty map also shows that the call
    // succeeded.
    EXPECT_EQ(Map{}, section("u")) << "missing section: no entries, no error";
}

TEST_F(SectionReadTest, LineWithoutEqualsAndHashKeyGiveOneEntry) {
    // "lonely" has no "=", so only the "#name" line adds an entry.
    file("[s]\nlonely\n#name=value\n");
    EXPECT_EQ((Map{{"#name", "value"}}), section("s"));
}

TEST_F(SectionReadTest, ReadingStopsAtAnyLineStartingWithBracket) {
    // Both "[not a header] # comment" and the unclosed "[t" end section s, although names() would
    // list neither of them as a header.
    file("[s]\na=1\n[not a header] # comment\nb=2\n[t\nc=3\n");
    EXPECT_EQ((Map{{"a", "1"}}), section("s"));
}

TEST_F(SectionReadTest, OnlyTheFirstOccurrenceIsRead) {
    // The second "[s]" is never reached, so b=2 is not read.
    file("[s]\na=1\n[t]\n[s]\nb=2\n");
    EXPECT_EQ((Map{{"a", "1"}}), section("s"));
}

TEST_F(SectionReadTest, CountIncludesEntriesAlreadyInTheHash) {
    file("[s]\na=1\nb=2\n");
    sectiontest::Hash hash = sectiontest::make_hash({{"a", "0"}, {"z", "9"}});
    // The call takes the hash by pointer to pointer and may hand back a different one. Releasing
    // the hash first and resetting it afterwards keeps the unique_ptr owning whatever pointer
    // comes back.
    PTLIBSZHASH pHash = hash.release();
    // The count is 3, not 2: the file's a=1 overwrites the existing a=0, and the existing z is
    // counted with a and b.
    EXPECT_EQ(3, TLIBCFileGetSection(path_.c_str(), "s", &pHash));
    hash.reset(pHash);
    EXPECT_EQ((Map{{"a", "1"}, {"b", "2"}, {"z", "9"}}), sectiontest::as_map(hash.get()));
}

TEST_F(SectionReadTest, ManyEntriesGrowTheCallersHash) {
    std::string text = "[s]\n";
    for (int i = 0; i < 300; ++i) {
        // 300 long entries make the hash grow during the call. Reading key299 shows that the last
        // entry survived the growth.
        text += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    }
    file(text);
    Map read = section("s");
    EXPECT_EQ(300u, read.size());
    EXPECT_EQ(std::string(40, 'v'), read["key299"]);
}

TEST_F(SectionReadTest, GetSectionValueOutcomes) {
    file("[s]\nk=0123456789\n[empty]\n# only a comment\n");
    struct Case {
        const char *section;
        const char *key;
        int size;
        std::string expected;
    } cases[] = {
        {"s", "k", 64, "0123456789"},
        {"s", "k", 11, "0123456789"},
        {"s", "k", 4, "012"}, // cut short without notice
        {"s", "k", 1, ""},
        {"s", "x", 64, "<0x2000>"},
        {"empty", "k", 64, "<0x2200>"},
        {"missing", "k", 64, "<0x2200>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + std::to_string(c.size));
        EXPECT_EQ(c.expected, value(c.section, c.key, c.size));
    }
}

TEST_F(SectionReadTest, EnumeratesValidHeadersInFileOrder) {
    // "[a] \t" and the "\r\n" ending are accepted as trailing blanks, and "[ c ]" keeps its inner
    // blanks. "[bad] tail" and " [d]" are rejected. The repeated "[b]" is listed twice, in file
    // order.
    file("x=1\n[b]\n[a] \t\n[ c ]\n[bad] tail\n[b]\n [d]\n[USBModem Profile]\r\n");
    EXPECT_EQ((std::vector<std::string>{"b", "a", " c ", "b", "USBModem Profile"}), names());
    // An empty file gives an empty list, not an error.
    file("");
    EXPECT_EQ(std::vector<std::string>{}, names());
}

TEST_F(SectionReadTest, EnumRefusesHeaderLinesOf1024BytesOrMore) {
    // 1 + 1020 + 1 + 1 = 1023 bytes. One more 'n' reaches 1024, and then the whole call fails with
    // 0x0100 instead of skipping the line.
    const std::string fits = "[" + std::string(1020, 'n') + "]\n"; // 1023 bytes
    const std::string tooLong = "[" + std::string(1021, 'n') + "]\n";
    file("[a]\n" + fits);
    EXPECT_EQ((std::vector<std::string>{"a", std::string(1020, 'n')}), names());
    file("[a]\n" + tooLong);
    EXPECT_EQ(std::vector<std::string>{"<0x0100>"}, names());
    file("[a]\n" + std::string(5000, 'x') + "\n[b]\n");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names()) << "long other lines are fine";
}

TEST_F(SectionReadTest, BadParametersAndUnreadableFiles) {
    sectiontest::Hash hash = sectiontest::make_hash();
    PTLIBSZHASH pHash = hash.get();
    PTLIBSZHASH pNull = nullptr;
    sectiontest::List list(TLIBCSzListAlloc(512));
    PTLIBSZLIST pList = list.get();
    char buffer[8];
    const char *missing = "/nonexistent-dir/conf";
    struct Case {
        const char *what;
        std::function<int()> call;
        std::string code;
    } cases[] = {
        {"get null file", [&] { return TLIBCFileGetSection(nullptr, "s", &pHash); }, "0x0D00"},
        {"get null name", [&] { return TLIBCFileGetSection(missing, nullptr, &pHash); }, "0x0D00"},
        {"get null hash", [&] { return TLIBCFileGetSection(missing, "s", &pNull); }, "0x0D00"},
        {"get missing", [&] { return TLIBCFileGetSection(missing, "s", &pHash); }, "0x0900"},
        {"value null key",
         [&] { return TLIBCFileGetSectionValue(missing, "s", nullptr, buffer, 8); }, "0x0D00"},
        {"value no room", [&] { return TLIBCFileGetSectionValue(missing, "s", "k", buffer, 0); },
         "0x0D00"},
        {"value missing", [&] { return TLIBCFileGetSectionValue(missing, "s", "k", buffer, 8); },
         "0x0900"},
        {"enum null list", [&] { return TLIBCFileEnumSection(missing, nullptr); }, "0x0D00"},
        {"enum missing", [&] { return TLIBCFileEnumSection(missing, &pList); }, "0x0900"},
        {"get directory", [&] { return TLIBCFileGetSection(dir_.path().c_str(), "s", &pHash); },
         "0x0A00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the record means that each code checked comes from the call just made.
        TLIBCErrSet(0);
        EXPECT_EQ(-1, c.call());
        EXPECT_EQ(c.code, error_code());
    }
}

} // namespace
