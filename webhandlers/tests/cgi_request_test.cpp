/*
 * Tests form parsing in tarncgi::CgiRequest, table-driven. Each case feeds one urlencoded text to
 * add_form_text and then either expects a refusal with a non-empty error() or looks up one name
 * with get. The table covers plus and percent decoding, bare names, empty pairs, repeated names,
 * bad escapes, invalid UTF-8, NUL bytes and the per-field size limit. Two separate tests check the
 * field-count limit and show that names from two add_form_text calls share one name space.
 */
#include "tarncgi/cgi_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormCase {
    std::string text;
    bool accepted;
    std::string name;  /* checked when accepted */
    std::string value; /* expected value of name; "<absent>" for none */
};

class CgiRequestTable : public testing::TestWithParam<FormCase> {};

TEST_P(CgiRequestTable, ParsesOrRefuses) {
    const FormCase &c = GetParam();
    tarncgi::CgiRequest request;
    // Streaming error() makes an unexpected verdict show the parser's own reason.
    ASSERT_EQ(request.add_form_text(c.text), c.accepted) << request.error();
    if (!c.accepted) {
        EXPECT_FALSE(request.error().empty());
        return;
    }
    // get yields an optional: an absent name is empty, while the bare "flag" case is present with
    // an empty string.
    const auto value = request.get(c.name);
    if (c.value == "<absent>") {
        EXPECT_FALSE(value.has_value());
    } else {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CgiRequestTable,
    testing::Values(FormCase{"action=load&x=1", true, "action", "load"},
                    FormCase{"veto=%2Fa%2F+b%3D", true, "veto", "/a/ b="},
                    FormCase{"flag", true, "flag", ""}, FormCase{"a=1&&b=2", true, "b", "2"},
                    FormCase{"name=%C3%A9t%C3%A9", true, "name", "\xC3\xA9t\xC3\xA9"},
                    FormCase{"a=1", true, "b", "<absent>"}, FormCase{"a=1&a=2", false, "", ""},
                    FormCase{"=1", false, "", ""}, FormCase{"a=%4", false, "", ""},
                    FormCase{"a=%G0", false, "", ""}, FormCase{"a=%FF", false, "", ""},
                    FormCase{"a=%C0%AF", false, "", ""}, FormCase{"a=%ED%A0%80", false, "", ""},
                    FormCase{"a=x%00y", false, "", ""},
                    FormCase{"a=" + std::string(tarncgi::kMaxFieldBytes + 1, 'x'), false, "", ""}));

TEST(CgiRequest, RefusesMoreFieldsThanAllowed) {
    std::string text;
    // The bound is inclusive, so the text holds kMaxFields + 1 fields. The trailing '&' only adds
    // an empty pair, which the "a=1&&b=2" case shows is skipped.
    for (std::size_t i = 0; i <= tarncgi::kMaxFields; ++i) {
        text += "f" + std::to_string(i) + "=1&";
    }
    tarncgi::CgiRequest request;
    EXPECT_FALSE(request.add_form_text(text));
}

TEST(CgiRequest, DuplicateAcrossQueryAndBodyIsRefused) {
    tarncgi::CgiRequest request;
    ASSERT_TRUE(request.add_form_text("action=load"));
    // The name stored by the first call makes the second call a duplicate, as a query string and a
    // body would be.
    EXPECT_FALSE(request.add_form_text("action=apply"));
}

} // namespace
