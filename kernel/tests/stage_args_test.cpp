// The stage-argument parser of the thermal module, built for user space: each case is a text
// written to the control file, the stage key, and the record that stage gets.
#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

extern "C" {
#include "stage_args.h"
}

namespace {

constexpr tarn_stage kStage1Default{87, 84, 50};
constexpr tarn_stage kStage2Default{89, 87, 10};

struct StageCase {
    std::string text;
    std::string key;
    tarn_stage expected;
};

std::ostream &operator<<(std::ostream &out, const StageCase &c) {
    return out << '"' << c.text << "\" " << c.key;
}

const tarn_stage &defaults_for(const std::string &key) {
    return key == "s1:" ? kStage1Default : kStage2Default;
}

class StageArgs : public testing::TestWithParam<StageCase> {};

TEST_P(StageArgs, GivesTheRecord) {
    const StageCase &c = GetParam();
    tarn_stage out{-1, -1, -1};
    tarn_stage_parse(c.text.c_str(), c.key.c_str(), &defaults_for(c.key), &out);
    EXPECT_EQ(out.start_temp, c.expected.start_temp);
    EXPECT_EQ(out.stop_temp, c.expected.stop_temp);
    EXPECT_EQ(out.idle_ms, c.expected.idle_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageArgs,
    testing::Values(
        // Both stages given.
        StageCase{"enable,s1:80,75,50 s2:85,82,10", "s1:", {80, 75, 50}},
        StageCase{"enable,s1:80,75,50 s2:85,82,10", "s2:", {85, 82, 10}},
        // A pause below 5 ms is raised to 5; a stage not given keeps its defaults.
        StageCase{"enable,s1:80,75,2", "s1:", {80, 75, 5}},
        StageCase{"enable,s1:80,75,2", "s2:", kStage2Default},
        StageCase{"enable,s1:80,75,0", "s1:", {80, 75, 5}},
        StageCase{"enable,s1:80,75,5", "s1:", {80, 75, 5}},
        StageCase{"enable", "s1:", kStage1Default}, StageCase{"enable\n", "s2:", kStage2Default},
        // Missing fields keep their defaults; the commas are looked for anywhere later.
        StageCase{"enable,s1:80", "s1:", {80, 84, 50}},
        StageCase{"enable,s1:80,75", "s1:", {80, 75, 50}},
        StageCase{"enable,s1:80 s2:85,82,10", "s1:", {80, 82, 10}},
        // Missing numbers read as 0, leading blanks are not skipped.
        StageCase{"enable,s1:", "s1:", {0, 84, 50}}, StageCase{"enable,s1:,,", "s1:", {0, 0, 5}},
        StageCase{"enable,s1: 80,75,50", "s1:", {0, 75, 50}},
        // Base prefixes and signs.
        StageCase{"enable,s1:0x50,0X4b,0x32", "s1:", {80, 75, 50}},
        StageCase{"enable,s1:0120,0113,062", "s1:", {80, 75, 50}},
        StageCase{"enable,s1:0x,1,2", "s1:", {0, 1, 5}},
        StageCase{"enable,s1:089,1,20", "s1:", {0, 1, 20}},
        StageCase{"enable,s1:-5,-10,-3", "s1:", {-5, -10, 5}},
        StageCase{"enable,s1:+5,6,7", "s1:", {0, 6, 7}},
        StageCase{"enable,s1:--5,6,7", "s1:", {0, 6, 7}},
        // Out of the range of int: saturated, never wrapped.
        StageCase{
            "enable,s1:2147483647,-2147483648,2147483647", "s1:", {INT_MAX, INT_MIN, INT_MAX}},
        StageCase{
            "enable,s1:2147483648,-2147483649,4294967301", "s1:", {INT_MAX, INT_MIN, INT_MAX}},
        StageCase{"enable,s1:99999999999999999999999,0xffffffffffffffff,-0x80000000",
                  "s1:",
                  {INT_MAX, INT_MAX, 5}},
        // Only the named key counts.
        StageCase{"enable,s3:1,2,3", "s1:", kStage1Default},
        StageCase{"enable,s2:85,82,10", "s1:", kStage1Default}));

} // namespace
