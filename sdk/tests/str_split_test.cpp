// Splitting texts into list items: fields, non-empty fields and key/value pairs.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "str_test_support.h"
#include "tarnsdk/str.h"

namespace {

using tarntest::items;
using tarntest::List;
using Fields = std::vector<std::string>;

struct SplitCase {
    const char *text;
    const char *delimiters;
    Fields tokens; // TLIBCStrTok: empty fields dropped
    Fields fields; // TLIBCStrSep: empty fields kept
};

// The empty text gives no tokens but one empty field. Delimiters at either end give empty fields
// to TLIBCStrSep only. Each character of the delimiter text splits on its own.
const SplitCase kSplitCases[] = {
    {"a,,b", ",", {"a", "b"}, {"a", "", "b"}},
    {",a,", ",", {"a"}, {"", "a", ""}},
    {"", ",", {}, {""}},
    {"one two,three", " ,", {"one", "two", "three"}, {"one", "two", "three"}},
    {"no delimiter", ",", {"no delimiter"}, {"no delimiter"}},
};

TEST(StrSplit, TokDropsEmptyFieldsAndSepKeepsThem) {
    for (const SplitCase &c : kSplitCases) {
        List tokens;
        List fields;
        // The return value must equal the number of items the call added.
        EXPECT_EQ(TLIBCStrTok(c.text, c.delimiters, tokens.address()),
                  static_cast<int>(c.tokens.size()))
            << c.text;
        EXPECT_EQ(items(tokens.get()), c.tokens) << c.text;
        EXPECT_EQ(TLIBCStrSep(c.text, fields.address(), c.delimiters),
                  static_cast<int>(c.fields.size()))
            << c.text;
        EXPECT_EQ(items(fields.get()), c.fields) << c.text;
    }
}

TEST(StrSplit, AppendsAfterExistingItemsAndLeavesTextAlone) {
    List list;
    TLIBCSzListPush(list.address(), "first");
    const char *text = "x;y";
    // 2 is the count appended after "first", not the list's total. The constant text is left
    // unchanged.
    EXPECT_EQ(TLIBCStrTok(text, ";", list.address()), 2);
    EXPECT_EQ(items(list.get()), (Fields{"first", "x", "y"}));
    EXPECT_STREQ(text, "x;y");
}

TEST(StrSplit, ManyFieldsGrowTheList) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += "field" + std::to_string(i) + ",";
    }
    List list;
    // The trailing comma adds no 500th-plus token, because TLIBCStrTok drops empty fields.
    EXPECT_EQ(TLIBCStrTok(text.c_str(), ",", list.address()), 500);
    EXPECT_STREQ(TLIBCSzListGet(list.get(), 499), "field499");
    EXPECT_GT(list->cbAlloc, 512u);
}

TEST(StrSplit, SepNonEmptySkipsEmptyFields) {
    char text[] = ",a,,b,";
    char *cursor = text;
    Fields seen;
    // The cursor advances through the writable text, and null ends the loop; empty fields between
    // commas are skipped.
    while (char *field = TLIBCStrSepNonEmpty(&cursor, ",")) {
        seen.emplace_back(field);
    }
    EXPECT_EQ(seen, (Fields{"a", "b"}));
}

struct PairCase {
    const char *line;
    int result;
    Fields pair;
};

// Spaces around the key and the value are trimmed, and quotes are removed while their inner spaces
// are kept. The split happens at the first '=' only. A line with no '=', an empty key or a quoted
// empty key fails.
const PairCase kPairCases[] = {
    {"key=value", 0, {"key", "value"}},
    {"  key = \" v a \"  ", 0, {"key", " v a "}},
    {"key=", 0, {"key", ""}},
    {"key=a=b", 0, {"key", "a=b"}},
    {"\"quoted key\"=1", 0, {"quoted key", "1"}},
    {"no equals sign", -1, {}},
    {"=value", -1, {}},
    {" \"\" =value", -1, {}},
};

TEST(StrSepPair, SplitsAtFirstEqualsSign) {
    for (const PairCase &c : kPairCases) {
        tarntest::clear_error();
        List list;
        EXPECT_EQ(TLIBCStrSepPair(c.line, list.address()), c.result) << c.line;
        EXPECT_EQ(items(list.get()), c.pair) << c.line;
        // After clear_error, a success must leave the error code at 0, while a failure sets
        // TLIBC_ERR_BAD_PARAMETER.
        EXPECT_EQ(TLIBCErrGet(), c.result == 0 ? 0 : TLIBC_ERR_BAD_PARAMETER) << c.line;
    }
}

TEST(StrSplit, NullArgumentsAreBadParameters) {
    List list;
    PTLIBSZLIST none = nullptr;
    const struct {
        const char *name;
        int result;
    } calls[] = {
        {"tok text", TLIBCStrTok(nullptr, ",", list.address())},
        {"tok delimiters", TLIBCStrTok("a", nullptr, list.address())},
        {"tok list", TLIBCStrTok("a", ",", &none)},
        {"sep list address", TLIBCStrSep("a", nullptr, ",")},
        {"pair line", TLIBCStrSepPair(nullptr, list.address())},
    };
    for (const auto &call : calls) {
        EXPECT_EQ(call.result, -1) << call.name;
    }
    tarntest::clear_error();
    // A pointer to a null list is a bad parameter here too.
    EXPECT_EQ(TLIBCStrSep("a", &none, ","), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    // None of the failed calls may add an item to list.
    EXPECT_EQ(list->nItem, 0u);
}

} // namespace
