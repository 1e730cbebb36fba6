// The key=value line rules as the readers apply them: key part, value part, trimming,
// comments, and the pattern rules of the line operations.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "file_test_support.h"
#include "tarnsdk/file.h"

namespace {

struct ValueCase {
    const char *line;
    int result;        // TLIBCFileGetKeyValue result for key "k"
    const char *value; // read back (result > 0)
};

const ValueCase kValueCases[] = {
    {"k= v \n", 2, "v"},
    {"k=\"  v \"\n", 5, "  v "},
    {"k=\"\"\n", 1, ""},
    {"k=\n", 0, nullptr},          // nothing after "=": absent
    {"k\n", 0, nullptr},           // no "=": no value
    {"k=  \n", 1, ""},             // blanks are a value that trims to nothing
    {" k = v\n", 2, "v"},          // blanks around the key
    {"\t\"k\" =v\n", 2, "v"},      // quotes around the key are trimmed too
    {"==k=v\n", 2, "v"},           // leading "=" are skipped
    {"k=a=b\n", 4, "a=b"},         // only the first "=" splits
    {"k=\"a\"b\"\n", 4, "a\"b"},   // one pair of quotes, inner quotes stay
    {"k=\"\n", 2, "\""},           // a lone quote stays
    {"k=\t'v'\r\n", 4, "'v'"},     // CR is a blank; single quotes are text
    {"k=\"x\\ny\"\n", 5, "x\\ny"}, // no escapes are interpreted
    {"k=v", 2, "v"},               // last line without its line end
    {"K=v\n", 0, nullptr},         // keys are case-sensitive
    {"#k=v\n", 0, nullptr},        // comment
    {";k=v\n", 0, nullptr},        // comment
    {"kk=v\n", 0, nullptr},        // another key
};

class ValuePartTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValuePartTest, ReadsBackByTheLineRules) {
    const ValueCase &c = GetParam();
    tarntest::TempDir dir;
    const std::string file = dir.file("conf");
    tarntest::write_file(file, c.line);
    char value[64];
    std::memset(value, 'X', sizeof(value));
    EXPECT_EQ(c.result, TLIBCFileGetKeyValue(file.c_str(), "k", value, sizeof(value), 0));
    if (c.result > 0) {
        EXPECT_STREQ(c.value, value);
    } else {
        EXPECT_EQ("0x2000", filetest::error_code());
        EXPECT_EQ('X', value[0]) << "an absent key leaves the buffer untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ValuePartTest, ::testing::ValuesIn(kValueCases));

TEST(LineKeyMatchTest, OnlyTheFirstByteMakesAComment) {
    EXPECT_EQ(0, TLIBCFileLineKeyMatch("#k=v\n", "#k"));
    EXPECT_EQ(0, TLIBCFileLineKeyMatch("#k=v\n", "k"));
    EXPECT_EQ(1, TLIBCFileLineKeyMatch(" #k=v\n", "#k"));
    EXPECT_EQ(1, TLIBCFileLineKeyMatch("k\n", "k"));
    EXPECT_EQ(1, TLIBCFileLineKeyMatch("==k==v\n", "k"));
    EXPECT_EQ(0, TLIBCFileLineKeyMatch("k2=v\n", "k"));
    EXPECT_EQ(-1, TLIBCFileLineKeyMatch(nullptr, "k"));
    EXPECT_EQ("0x0D00", filetest::error_code());
}

TEST(LineKeyMatchTest, BlankLeadingCommentMarkerDefinesAKeyForTheReader) {
    tarntest::TempDir dir;
    const std::string file = dir.file("conf");
    tarntest::write_file(file, " #k=1\n");
    char value[8];
    EXPECT_EQ(2, TLIBCFileGetKeyValue(file.c_str(), "#k", value, sizeof(value), 0));
    EXPECT_STREQ("1", value);
}

struct MatchCase {
    const char *line;
    const char *pattern;
    int flags;
    int expected;
};

const MatchCase kMatchCases[] = {
    {"option nodefaultroute\n", "nodefault", 0, 1},
    {"option nodefaultroute\n", "route\n", 0, 1}, // the line end belongs to the line
    {"option nodefaultroute\n", "option", TLIBC_MATCH_PREFIX, 1},
    {"option nodefaultroute\n", "nodefault", TLIBC_MATCH_PREFIX, 0},
    {"option nodefaultroute\n", "route", TLIBC_MATCH_SUFFIX, 1},
    {"option nodefaultroute", "route", TLIBC_MATCH_SUFFIX, 1},
    {"option nodefaultroute\n", "option", TLIBC_MATCH_SUFFIX, 0},
    {"option nodefaultroute\n", "OPTION", 0, 0},
    {"option nodefaultroute\n", "OPTION", TLIBC_MATCH_NOCASE | TLIBC_MATCH_PREFIX, 1},
    {"Straße=1\n", "STRASSE", TLIBC_MATCH_NOCASE, 1}, // upper-casing as UTF-8
    {"#option\n", "option", 0, 0},                    // comments never match
    {";option\n", "", 0, 0},
    {" #option\n", "#option", 0, 1},
    {"anything\n", "", 0, 1},
};

class LineMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LineMatchTest, FollowsTheMatchFlags) {
    const MatchCase &c = GetParam();
    EXPECT_EQ(c.expected, TLIBCFileLineMatch(c.line, c.pattern, c.flags));
}

INSTANTIATE_TEST_SUITE_P(Patterns, LineMatchTest, ::testing::ValuesIn(kMatchCases));

TEST(LineMatchTest, NegativeFlagsAreABadParameter) {
    EXPECT_EQ(-1, TLIBCFileLineMatch("a\n", "a", -1));
    EXPECT_EQ("0x0D00", filetest::error_code());
}

} // namespace
