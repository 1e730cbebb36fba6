// Case handling of UTF-8 and UTF-16 texts and the process collator.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "str_test_support.h"
#include "tarnsdk/str.h"

namespace {

using tarntest::clear_error;

// cbOut is the size of the output buffer in bytes, including room for the NUL, and result is the
// expected return: the byte length of the upper-cased text, even when it did not fit.
struct UpperCase {
    const char *text;
    int cbOut;
    int result;
    const char *output;
};

const UpperCase kUpperCases[] = {
    {"straße", 16, 7, "STRASSE"},
    {"ß", 2, 2, ""},        // grown text no longer fits: empty, full length
    {"\xC5\x89", 3, 3, ""}, // U+0149 (2 bytes) upper-cases to 3 bytes
    {"\xC5\x89", 4, 3, "\xCA\xBCN"},
    {"déjà vu", 16, 9, "DÉJÀ VU"},
    {"", 4, 0, ""},
};

TEST(UnicodeUTF8StrUpper, UpperCasesOrLeavesEmptyOutput) {
    for (const UpperCase &c : kUpperCases) {
        // The buffer is pre-filled with '#', so an expected empty output proves the call wrote a
        // NUL at the start rather than leaving the buffer untouched.
        std::string out(static_cast<size_t>(c.cbOut), '#');
        EXPECT_EQ(TLIBCUnicodeUTF8StrUpper(c.text, out.data(), c.cbOut), c.result) << c.text;
        EXPECT_STREQ(out.c_str(), c.output) << c.text;
    }
}

TEST(UnicodeUTF8StrUpper, InvalidUtf8IsAConversionError) {
    char out[8];
    clear_error();
    // A single invalid byte fails the whole call with -1 and records a conversion error.
    EXPECT_EQ(TLIBCUnicodeUTF8StrUpper("bad\xFF", out, sizeof out), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CONVERSION);
}

TEST(UnicodeUTF8StrCountChar, CountsCodePoints) {
    EXPECT_EQ(TLIBCUnicodeUTF8StrCountChar(""), 0);
    // Ten bytes here count as four, because the count is of code points, not bytes.
    EXPECT_EQ(TLIBCUnicodeUTF8StrCountChar("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), 4);
    clear_error();
    // The last multi-byte sequence is cut short, which is reported as -1 with a conversion error
    // instead of a partial count.
    EXPECT_EQ(TLIBCUnicodeUTF8StrCountChar("a\xE4\xB8"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CONVERSION);
}

// The output starts as a null pointer with capacity 0, so the call allocates it. Capacity 8 holds
// the seven units of STRASSE plus the terminator, and the buffer is released with free().
TEST(UnicodeUTF16StrUpper, GrowsTheBufferOnce) {
    const char16_t text[] = u"straße";
    uint16_t *out = nullptr;
    int capacity = 0;
    EXPECT_EQ(TLIBCUnicodeUTF16StrUpper(reinterpret_cast<const uint16_t *>(text), &out, &capacity),
              7);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(capacity, 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(out)), u"STRASSE");

    // A shorter text fits in the existing capacity, so the test expects the same buffer back and
    // no reallocation.
    uint16_t *before = out;
    const char16_t shorter[] = u"ab";
    EXPECT_EQ(
        TLIBCUnicodeUTF16StrUpper(reinterpret_cast<const uint16_t *>(shorter), &out, &capacity), 2);
    EXPECT_EQ(out, before);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(out)), u"AB");
    free(out);
}

// order is the expected sign of the comparison. The loop also checks the swapped call, which must
// give the negated order.
struct CompareCase {
    const char *a;
    const char *b;
    int order;
};

// ß equals SS when case is ignored. "Éa" sorts before "eb", so the accent does not decide the
// order before the following letters do.
const CompareCase kCompareCases[] = {
    {"abc", "ABC", 0}, {"apple", "Banana", -1}, {"b", "A", 1}, {"straße", "STRASSE", 0},
    {"", "", 0},       {"Éa", "eb", -1},
};

TEST(UnicodeUTF8StrCaseCmp, OrdersIgnoringCase) {
    for (const CompareCase &c : kCompareCases) {
        EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(c.b, c.a), -c.order) << c.b << " / " << c.a;
    }
}

// Errors give -2 because -1, 0 and 1 are valid orders. A text ending in an incomplete sequence is
// a conversion error, and a null text is a bad parameter.
TEST(UnicodeUTF8StrCaseCmp, ErrorsGiveMinusTwo) {
    clear_error();
    EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(nullptr, "a"), -2);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    clear_error();
    EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp("a", "\xC3"), -2);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_CONVERSION);
}

/* Restores the default collation locale after a test that changes it. */
class CollatorLocale : public ::testing::Test {
  protected:
    // The collator setting is process-wide, so it is reset to the default after each test, and the
    // reset itself must succeed.
    void TearDown() override { ASSERT_EQ(TLIBCUnicodeCollatorLocaleSet(""), 0); }
};

TEST_F(CollatorLocale, LocaleDecidesTheOrder) {
    // "a" (阿) before "bu" (不) by pronunciation; by radical and stroke count it comes later.
    const char *a = "\xE9\x98\xBF";
    const char *bu = "\xE4\xB8\x8D";
    // With the default collation, 阿 sorts after 不.
    EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(a, bu), 1);
    ASSERT_EQ(TLIBCUnicodeCollatorLocaleSet("zh__PINYIN"), 0);
    EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(a, bu), -1);
    ASSERT_EQ(TLIBCUnicodeCollatorLocaleSet("zh_TW_STROKE"), 0);
    EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp(a, bu), 1);
}

TEST_F(CollatorLocale, AcceptsOnlyTheKnownNames) {
    const char *known[] = {"",      "de_DE", "en_US", "es_ES",      "fr_FR",       "it_IT",
                           "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN", "zh_TW_STROKE"};
    for (const char *name : known) {
        EXPECT_EQ(TLIBCUnicodeCollatorLocaleSet(name), 0) << name;
        // Each accepted name must still order "a" before "B" ignoring case, so a locale change
        // leaves case-insensitive comparison of Latin letters intact.
        EXPECT_EQ(TLIBCUnicodeUTF8StrCaseCmp("a", "B"), -1) << name;
    }
    // Matching is exact: a bare language, a different letter case and an unlisted region of a
    // listed language are all rejected with NOT_FOUND.
    for (const char *name : {"en", "sv_SE", "EN_US", "zh_CN"}) {
        clear_error();
        EXPECT_EQ(TLIBCUnicodeCollatorLocaleSet(name), -1) << name;
        EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_NOT_FOUND) << name;
    }
}

} // namespace
