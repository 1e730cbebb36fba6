// Header lines, the header of a named section, and entry line formats.
#include <gtest/gtest.h>
#include <string>

#include "section_test_support.h"
#include "tarnsdk/section.h"

namespace {

struct HeaderCase {
    const char *line;
    int isSection;
    int matchesGlobal;
};

const HeaderCase kHeaderCases[] = {
    {"[global]\n", 1, 1},
    {"[global]", 1, 1},
    {"[global] \t\r\n", 1, 1},
    {"[global]\v\f\n", 1, 1},
    {"[ global]\n", 1, 0},       // a blank inside the brackets is part of the name
    {"[global ]\n", 1, 0},       //
    {" [global]\n", 0, 0},       // "[" must be the first byte
    {"[global] # note\n", 0, 0}, // text after "]" makes it no header
    {"[global]x\n", 0, 0},       //
    {"[Global]\n", 1, 0},        // names are compared case-sensitively
    {"[global\n", 0, 0},         //
    {"[globalx]\n", 1, 0},       //
    {"[glob]al]\n", 1, 0},       // the last "]" closes the header
    {"[]\n", 1, 0},              //
    {"global\n", 0, 0},          //
    {"\n", 0, 0},                //
    {"", 0, 0},                  //
};

TEST(SectionRulesTest, HeaderLines) {
    for (const HeaderCase &c : kHeaderCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.isSection, TLIBCFileIsSection(c.line));
        EXPECT_EQ(c.matchesGlobal, TLIBCFileMatchSection(c.line, "global"));
    }
    EXPECT_EQ(1, TLIBCFileMatchSection("[USBModem Profile]\n", "USBModem Profile"));
    EXPECT_EQ(1, TLIBCFileMatchSection("[glob]al]\n", "glob]al"));
}

TEST(SectionRulesTest, NullArgumentsAreBadParameters) {
    EXPECT_EQ(-1, TLIBCFileIsSection(nullptr));
    EXPECT_EQ("0x0D00", sectiontest::error_code());
    TLIBCErrSet(0);
    EXPECT_EQ(-1, TLIBCFileMatchSection("[a]", nullptr));
    EXPECT_EQ("0x0D00", sectiontest::error_code());
}

struct FormatCase {
    const char *format;
    int accepted;
};

const FormatCase kFormatCases[] = {
    {nullptr, 1},      {"%s=%s\n", 1}, {"\t%s=%s\n", 1}, {"    %s=%s\n", 1}, {"%s=\"%s\"\n", 1},
    {"%s %s\n", 0},    // no "="
    {"%s=%s", 0},      // no line end
    {"=%s%s\n", 0},    // "=" before the key
    {"%s%s=\n", 0},    // "=" after the value
    {"%s=\n%s", 0},    // line end before the value
    {"%s=%d%s\n", 0},  // a conversion without an argument
    {"%s=%s%s\n", 0},  // a third argument that does not exist
    {"%s=%s\n%n", 0},  //
    {"%s=%s %%\n", 1}, // "%%" is plain text
    {"", 0},           //
};

TEST(SectionRulesTest, LineFormats) {
    for (const FormatCase &c : kFormatCases) {
        SCOPED_TRACE(c.format == nullptr ? "(null)" : c.format);
        TLIBCErrSet(0);
        EXPECT_EQ(c.accepted, TLIBCFileCheckFormat(c.format));
        EXPECT_EQ(c.accepted ? "0x0000" : "0x4000", sectiontest::error_code());
    }
}

} // namespace
