// Trimming of blanks and one enclosing pair of double quotes.
#include <gtest/gtest.h>
#include <string>

#include "str_test_support.h"
#include "tarnsdk/str.h"

namespace {

struct TrimCase {
    const char *text;
    const char *expected;
};

const TrimCase kTrimCases[] = {
    {"  value  ", "value"},
    {" \t\r\n", ""},          // only blanks
    {"\"\"", ""},             // two quotes
    {"\"", "\""},             // a single quote stays
    {" \" a b \" ", " a b "}, // blanks inside the quotes stay
    {"\"a\"b\"", "a\"b"},     // inner quotes stay
    {"\"\"x\"\"", "\"x\""},   // only one pair goes
    {"\"open", "\"open"},     // unbalanced quote stays
    {"'single'", "'single'"}, // single quotes are not quotes
    {"\vkeep\f", "\vkeep\f"}, // vertical tab and form feed are not blanks
    {"a\\tb", "a\\tb"},       // no escapes are interpreted
    {"", ""},
};

TEST(StrTrimSpace, TrimsInPlace) {
    for (const TrimCase &c : kTrimCases) {
        std::string buffer = c.text;
        int length = TLIBCStrTrimSpace(buffer.data(), nullptr);
        EXPECT_STREQ(buffer.c_str(), c.expected) << "text [" << c.text << "]";
        EXPECT_EQ(length, static_cast<int>(strlen(c.expected))) << "text [" << c.text << "]";
    }
}

TEST(StrTrimSpace, WritesToOutputAndKeepsSource) {
    for (const TrimCase &c : kTrimCases) {
        std::string source = c.text;
        std::string out(source.size() + 1, 'X');
        int length = TLIBCStrTrimSpace(source.data(), out.data());
        EXPECT_STREQ(out.c_str(), c.expected) << "text [" << c.text << "]";
        EXPECT_EQ(length, static_cast<int>(strlen(c.expected)));
        EXPECT_EQ(source, c.text);
    }
}

TEST(StrTrimSpace, NullTextIsBadParameter) {
    tarntest::clear_error();
    char out[8];
    EXPECT_EQ(TLIBCStrTrimSpace(nullptr, out), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
