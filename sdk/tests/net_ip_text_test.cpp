// Dotted IPv4 texts: the split into numbers and the address and mask checks.
#include <gtest/gtest.h>

#include <string>

#include "tarnsdk/net.h"

namespace {

// Expected return of TARNNetSepIp (the parts read) and the value left in the first part.
struct SepCase {
    const char *text;
    int parts;
    unsigned long first;
};

class SepIp : public ::testing::TestWithParam<SepCase> {};

TEST_P(SepIp, TakesOnlyExactlyFourDottedNumbersAsWhole) {
    const SepCase &c = GetParam();
    // Zeroed, so parts the call never writes read as 0.
    unsigned long rgPart[4] = {};
    EXPECT_EQ(TARNNetSepIp(c.text, rgPart), c.parts) << c.text;
    EXPECT_EQ(rgPart[0], c.first) << c.text;
}

// Numbers follow C prefix rules: "0xC0" is 192, "0250" is octal 168 and "010" is 8. A trailing
// dot, space or letter makes the fourth part not count, giving 3. "1..3.4" stops after 1. A
// leading space or minus reads nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SepIp,
    ::testing::Values(SepCase{"192.168.1.5", 4, 192}, SepCase{"0xC0.0250.1.5", 4, 192},
                      SepCase{"010.0.0.1", 4, 8}, SepCase{"1.2.3", 3, 1}, SepCase{"1.2.3.4.", 3, 1},
                      SepCase{"1.2.3.4 ", 3, 1}, SepCase{"1..3.4", 1, 1}, SepCase{" 1.2.3.4", 0, 0},
                      SepCase{"", 0, 0}, SepCase{"-1.2.3.4", 0, 0}, SepCase{"1.2.3.4x", 3, 1}));

TEST(SepIp, ReadsAtMostThirtyOneCharacters) {
    unsigned long rgPart[4] = {};
    const std::string padded = "1.2.3.00000000000000000000000004";
    ASSERT_EQ(padded.size(), 32U);
    EXPECT_EQ(TARNNetSepIp(padded.c_str(), rgPart), 4); // the last digit is cut off
    // The long run of zeros still parses as zero, so four parts are counted but the last holds 0.
    EXPECT_EQ(rgPart[3], 0U);
    // A null text reads no part.
    EXPECT_EQ(TARNNetSepIp(nullptr, rgPart), 0);
}

struct AddrCase {
    const char *text;
    int isAddr;
};

class IsIpAddr : public ::testing::TestWithParam<AddrCase> {};

// The first number must be from 1 to 223 and must not be 127. Each part must be at most 255, and
// there must be four parts. Host parts of all zeros or all 255 are still accepted.
TEST_P(IsIpAddr, AcceptsHostAddressesOfClassesAToC) {
    EXPECT_EQ(TARNNetIsIpAddr(GetParam().text), GetParam().isAddr) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, IsIpAddr,
                         ::testing::Values(AddrCase{"192.168.1.5", 1}, AddrCase{"1.0.0.0", 1},
                                           AddrCase{"223.255.255.255", 1}, AddrCase{"0.1.2.3", 0},
                                           AddrCase{"127.0.0.1", 0}, AddrCase{"224.0.0.1", 0},
                                           AddrCase{"10.256.0.1", 0}, AddrCase{"10.0.0", 0},
                                           AddrCase{"", 0}));

// prefix is TARNNetCalMask's result, 0 when the text is not a contiguous mask.
struct MaskCase {
    const char *text;
    int prefix;
    const char *normal; // the text after TARNNetIsIpMask (unchanged when invalid)
};

class IsIpMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(IsIpMask, AcceptsContiguousMasksAndNormalisesTheirText) {
    const MaskCase &c = GetParam();
    EXPECT_EQ(TARNNetCalMask(c.text), c.prefix) << c.text;
    // TARNNetIsIpMask rewrites its argument, so each text is first copied into a writable buffer.
    char szMask[32];
    std::snprintf(szMask, sizeof(szMask), "%s", c.text);
    EXPECT_EQ(TARNNetIsIpMask(szMask), c.prefix > 0 ? 1 : 0) << c.text;
    EXPECT_STREQ(szMask, c.normal);
}

INSTANTIATE_TEST_SUITE_P(Table, IsIpMask,
                         ::testing::Values(MaskCase{"255.255.255.0", 24, "255.255.255.0"},
                                           MaskCase{"255.255.255.000", 24, "255.255.255.0"},
                                           MaskCase{"0xff.0xff.0xff.0xfc", 30, "255.255.255.252"},
                                           MaskCase{"128.0.0.0", 1, "128.0.0.0"},
                                           MaskCase{"255.255.255.255", 32, "255.255.255.255"},
                                           MaskCase{"0.0.0.0", 0, "0.0.0.0"},
                                           MaskCase{"255.0.255.0", 0, "255.0.255.0"},
                                           MaskCase{"255.255.256.0", 0, "255.255.256.0"},
                                           MaskCase{"255.255.255", 0, "255.255.255"}));

} // namespace
