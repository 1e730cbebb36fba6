// Sectioned files as they are found in the field: empty, binary bytes, CRLF line ends, a
// missing final line end and very long lines.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "section_test_support.h"
#include "tarnsdk/section.h"

namespace {

using sectiontest::error_code;
using sectiontest::make_hash;
using Map = std::map<std::string, std::string>;

/* A literal with its NUL bytes. */
template <size_t N> std::string bytes(const char (&literal)[N]) {
    // N - 1 drops only the literal's final NUL and keeps the embedded ones, which a plain const
    // char * constructor would stop at.
    return std::string(literal, N - 1);
}

class SectionBadInputTest : public sectiontest::SectionFileTest {};

// An empty file has no sections. Setting or removing an absent section returns 0 and creates
// nothing, while setting one value fails with -1. The file stays empty, with no leftover file.
TEST_F(SectionBadInputTest, EmptyFile) {
    const char *f = file("");
    EXPECT_EQ(Map{}, section("s"));
    EXPECT_EQ(std::vector<std::string>{}, names());
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    EXPECT_EQ(0, TLIBCFileSetSection(f, "s", nullptr, hash.get(), nullptr));
    EXPECT_EQ(0, TLIBCFileRemoveSection(f, "s"));
    EXPECT_EQ(-1, TLIBCFileSetSectionValue(f, "s", "a", "1", "%s=%s\n"));
    EXPECT_EQ("", contents());
    expect_alone();
}

// Bytes before the section are copied verbatim, and "k=a\0b" reads as "a". Rewriting "s" writes
// its header as plain "[s]" and drops the "\0[x]" line, keeping only the parsed keys.
TEST_F(SectionBadInputTest, BinaryBytesAreCopiedWholeOutsideTheSection) {
    const std::string outside = bytes("\xff\xfe\x01\n"
                                      "nul\0[s]\n"
                                      "[t]\n"
                                      "k=a\0b\n");
    const char *f = file(outside + bytes("[s]\0junk\nv=\x80\x81\n\0[x]\nw=2\n"));
    EXPECT_EQ((Map{{"v", "\x80\x81"}, {"w", "2"}}), section("s"))
        << "a NUL ends the text the rules see: \"[s]\\0junk\" is a header, \"\\0[x]\" is not";
    EXPECT_EQ((Map{{"k", "a"}}), section("t"));
    EXPECT_EQ((std::vector<std::string>{"t", "s"}), names());
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "v", "new", "%s=%s\n"));
    EXPECT_EQ(outside + "[s]\nv=new\nw=2\n", contents());
}

// "\r" is not part of a value, and "b" reads as 2 with its quotes removed. After the rewrite, the
// "[s]" and "a" lines lose their "\r", but "#c" and section "t" keep their CRLF.
TEST_F(SectionBadInputTest, CrLfLineEnds) {
    const char *f = file("[s]\r\na=1\r\n#c\r\n[t]\r\nb=\"2\"\r\n");
    EXPECT_EQ((Map{{"a", "1"}}), section("s"));
    EXPECT_EQ((Map{{"b", "2"}}), section("t"));
    EXPECT_EQ((std::vector<std::string>{"s", "t"}), names());
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "a", "3", "%s=%s\n"));
    EXPECT_EQ("[s]\na=3\n#c\r\n[t]\r\nb=\"2\"\r\n", contents()) << "only the section changes";
}

// Setting "s" replaces its keys, so a=1 is gone. A missing final line end is added only when "s"
// is the last thing in the file. A later section or a trailing "#end" keeps its missing line end,
// and the comment stays after k=v.
TEST_F(SectionBadInputTest, LastLineWithoutLineEnd) {
    struct Case {
        std::string before;
        std::string afterSet;
    } cases[] = {
        {"[s]\na=1", "[s]\nk=v\n"},
        {"[t]\nb=2\n[s]", "[t]\nb=2\n[s]\nk=v\n"},
        {"[s]\na=1\n[t]\nb=2", "[s]\nk=v\n[t]\nb=2"},
        {"[s]\na=1\n#end", "[s]\nk=v\n#end"},
    };
    sectiontest::Hash hash = make_hash({{"k", "v"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        const char *f = file(c.before);
        EXPECT_EQ(1, TLIBCFileSetSection(f, "s", nullptr, hash.get(), nullptr));
        EXPECT_EQ(c.afterSet, contents());
        EXPECT_EQ((Map{{"k", "v"}}), section("s"));
    }
}

TEST_F(SectionBadInputTest, VeryLongLines) {
    const std::string huge(200000, 'h');
    const std::string outside = "big=" + huge + "\n[t]\n" + huge + "\n";
    const char *f = file(outside + "[s]\nlong=" + huge + "\na=1\n");
    // Lines of 200000 characters are read whole. value() needs 200001 bytes of room to return the
    // full value.
    EXPECT_EQ((Map{{"a", "1"}, {"long", huge}}), section("s"));
    EXPECT_EQ(huge, value("s", "long", 200001));
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "a", "2", "%s=%s\n"));
    // The text before "s" is copied unchanged. The rewritten section lists "a" before "long", the
    // reverse of the input.
    EXPECT_EQ(outside + "[s]\na=2\nlong=" + huge + "\n", contents());
    EXPECT_EQ((std::vector<std::string>{"t", "s"}), names());
}

// Headers without a matching bracket, and "[[s]]x", are ignored. Only "[s]]]]" counts, named
// "s]]]". Setting "s" therefore finds nothing, returns 0 and leaves the text as it was. Setting
// "s]]]" with the new name "s" renames that header and writes a=1.
TEST_F(SectionBadInputTest, MalformedHeadersNeverBecomeSections) {
    const std::string before = "[\n]\n[s\ns]\n[[s]]x\n[s]]]]\n";
    const char *f = file(before);
    EXPECT_EQ(std::vector<std::string>{"s]]]"}, names());
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    EXPECT_EQ(0, TLIBCFileSetSection(f, "s", nullptr, hash.get(), nullptr));
    EXPECT_EQ(before, contents());
    EXPECT_EQ(1, TLIBCFileSetSection(f, "s]]]", "s", hash.get(), nullptr));
    EXPECT_EQ("[\n]\n[s\ns]\n[[s]]x\n[s]\na=1\n", contents());
}

} // namespace
