// In-buffer edits: lower-casing, colon decoding, replacing, removing and escaping.
#include <gtest/gtest.h>
#include <string>

#include "str_test_support.h"
#include "tarnsdk/str.h"

namespace {

using tarntest::clear_error;

// Only ASCII letters are lowered, and the two non-ASCII bytes pass through unchanged. With a null
// output the text is lowered in place and returned.
TEST(StrCaseLower, LowersAsciiOnly) {
    char text[] = "MiXeD 123 \xC3\x84Z";
    char out[sizeof text];
    EXPECT_EQ(TLIBCStrCaseLower(text, out, sizeof out), out);
    EXPECT_STREQ(out, "mixed 123 \xC3\x84z");
    EXPECT_EQ(TLIBCStrCaseLower(text, nullptr, 0), text);
    EXPECT_STREQ(text, "mixed 123 \xC3\x84z");
}

// "ABC" plus its NUL needs 4 bytes, so size 3 fails and leaves the output untouched.
TEST(StrCaseLower, OutputMustHoldTextAndNul) {
    char text[] = "ABC";
    char out[4] = "xyz";
    clear_error();
    EXPECT_EQ(TLIBCStrCaseLower(text, out, 3), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
    EXPECT_STREQ(out, "xyz");
    EXPECT_EQ(TLIBCStrCaseLower(text, out, 4), out);
    EXPECT_STREQ(out, "abc");
}

struct DecodeCase {
    const char *encoded;
    int cbOut;
    int result;
    const char *decoded; // null: failure with code 0x0100
};

// Decoding turns ";," into ":" and ";;" into ";", while any other ";" ends it; the result is the
// decoded length. For example, "x;,y;;z" becomes x : y ; z, which is 5.
const DecodeCase kDecodeCases[] = {
    {"x;,y;;z", 16, 5, "x:y;z"}, {"a;b", 16, 1, "a"}, // stops at ";" followed by another character
    {"a;", 16, 1, "a"},                               // and at a ";" that ends the text
    {";,;,", 4, 2, "::"},                             // decoded text shorter than the text: fits
    {"abc", 2, -1, nullptr},                          // output smaller than the text
    {"abc", 3, -1, nullptr}, // as long as the text, but the NUL would not fit
    {"abc", 4, 3, "abc"},        {"", 1, 0, ""},
};

TEST(StrDecodeColon, DecodesEscapes) {
    for (const DecodeCase &c : kDecodeCases) {
        clear_error();
        // Eight '#' beyond cbOut, with no NUL anywhere, let a failure prove that not even a
        // terminator was written.
        std::string out(static_cast<size_t>(c.cbOut) + 8, '#');
        EXPECT_EQ(TLIBCStrDecodeColon(c.encoded, out.data(), c.cbOut), c.result) << c.encoded;
        if (c.decoded != nullptr) {
            EXPECT_STREQ(out.c_str(), c.decoded) << c.encoded;
        } else {
            EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL) << c.encoded;
            EXPECT_EQ(out.find('\0'), std::string::npos) << "nothing past the output was written";
        }
    }
}

struct ReplaceCase {
    const char *pattern;
    const char *text;
    const char *replacement;
    int cbOut;
    int result;
    const char *expected;
};

// Replacing b with XYZ in "abc" gives "aXYZc", which is 5 characters plus the NUL, so 6 fits and 5
// fails. Removing bc from "abcd" needs only 3 bytes. When there is no match, the copy of "ab"
// still needs 3.
const ReplaceCase kReplaceCases[] = {
    {"b", "abc", "XYZ", 6, 1, "aXYZc"}, // exactly the documented minimum size
    {"b", "abc", "XYZ", 5, -1, nullptr},
    {"ab", "abab", "-", 16, 1, "-ab"}, // only the first occurrence
    {"q", "abc", "XYZ", 16, 0, "abc"}, // no occurrence: unchanged
    {"bc", "abcd", "", 3, 1, "ad"},    // a removal needs less room
    {"qqq", "ab", "", 2, -1, nullptr}, // a copy of the unchanged text needs all of it
    {"qqq", "ab", "", 3, 0, "ab"},
};

TEST(StrReplace, ReplacesFirstOccurrenceIntoOutput) {
    for (const ReplaceCase &c : kReplaceCases) {
        clear_error();
        std::string text = c.text;
        std::string out(64, '#');
        EXPECT_EQ(TLIBCStrReplace(c.pattern, text.data(), c.replacement, out.data(), c.cbOut),
                  c.result)
            << c.text << " / " << c.pattern;
        // When an output buffer is given, the source text is never modified.
        EXPECT_EQ(text, c.text);
        if (c.expected != nullptr) {
            EXPECT_STREQ(out.c_str(), c.expected) << c.text;
        } else {
            EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL) << c.text;
        }
    }
}

TEST(StrReplace, ReplacesInPlace) {
    char text[32] = "key=old;rest";
    // With a null output the edit happens inside text, and sizeof text is its capacity. "key=brand
    // new;rest" is 18 characters, which fits in 32. The return value is 1 on a replacement and 0
    // when nothing matched.
    EXPECT_EQ(TLIBCStrReplace("old", text, "brand new", nullptr, sizeof text), 1);
    EXPECT_STREQ(text, "key=brand new;rest");
    EXPECT_EQ(TLIBCStrRemove("brand ", text, nullptr, sizeof text), 1);
    EXPECT_STREQ(text, "key=new;rest");
    EXPECT_EQ(TLIBCStrRemove("absent", text, nullptr, sizeof text), 0);
    EXPECT_STREQ(text, "key=new;rest");
}

TEST(StrReplace, EmptyOrNullPatternIsBadParameter) {
    char text[8] = "abc";
    clear_error();
    // An empty pattern is a bad parameter. A null pattern to TLIBCStrRemove also fails and leaves
    // the text unchanged.
    EXPECT_EQ(TLIBCStrReplace("", text, "x", nullptr, sizeof text), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(TLIBCStrRemove(nullptr, text, nullptr, sizeof text), -1);
    EXPECT_STREQ(text, "abc");
}

// Each character gets a backslash in front, so "a b" becomes 6 characters plus the NUL, which is 7
// of 8 bytes.
TEST(StrEscapeAll, EscapesEveryCharacter) {
    char out[8];
    EXPECT_EQ(TLIBCStrEscapeAll(out, "a b", sizeof out), 0);
    EXPECT_STREQ(out, "\\a\\ \\b");
}

// Six bytes hold "\a\b" and its NUL. The next pair would need 7 bytes, so escaping stops after
// whole pairs and still terminates the output.
TEST(StrEscapeAll, StopsAndTerminatesWhenTooSmall) {
    char out[6] = "#####";
    clear_error();
    EXPECT_EQ(TLIBCStrEscapeAll(out, "abc", sizeof out), -1);
    EXPECT_STREQ(out, "\\a\\b");
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
}

} // namespace
