// The migration driver over tables of fake steps: which steps run for an old release at an
// event, in which order, and what the run reports; and the preparation from a version file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libconfigupdate.h"
#include "temp_dir.h"

namespace {

// Names of the fake steps in the order they were called; each test clears it before running the
// driver.
std::vector<char> gCalls;

// A step that records its one-letter name and returns the given result, so a table can mix steps
// that succeed and steps that fail.
template <char Name, int Result> int fake_step() {
    gCalls.push_back(Name);
    return Result;
}

// Stored order differs from numeric order on purpose (3199 before 3134, 3738 before 3736).
const CONFIG_UPDATE_STEP kSteps[] = {
    {0, fake_step<'a', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, fake_step<'b', 0>, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {2205, fake_step<'c', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2205, fake_step<'d', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3199, fake_step<'e', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3134, fake_step<'f', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3738, fake_step<'g', 0>, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {3736, fake_step<'h', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, fake_step<'i', 0>, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE},
    CONFIG_UPDATE_STEP_END,
    {0, fake_step<'z', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
};

// One case: the old release's build number, the event, and the letters of the steps expected to
// run, in order.
struct RunCase {
    int32_t previousBuild;
    CONFIG_UPDATE_EVENT event;
    std::string expectedSteps;
};

class ConfigRunRule : public ::testing::TestWithParam<RunCase> {};

// Walks the table in stored order and returns 0 because every fake step here succeeds. A step runs
// when its event matches and its number is 0 or at least the old build. For example, 2205 at
// service start runs a, c and d (2205 ≥ 2205), e and f (3199, 3134) and h, giving "acdefh". At
// 2206, c and d drop out.
TEST_P(ConfigRunRule, RunsTheDueStepsInStoredOrder) {
    const RunCase &c = GetParam();
    gCalls.clear();
    EXPECT_EQ(ConfigUpdateRun(c.previousBuild, c.event, kSteps), 0);
    EXPECT_EQ(std::string(gCalls.begin(), gCalls.end()), c.expectedSteps);
}

// Steps after the end marker, such as 'z', never run. An event with no steps, like the vexad row,
// runs nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRunRule,
    ::testing::Values(
        // Every event: build-0 steps of all events, versioned steps of all events from 3736 up.
        RunCase{3736, CONFIG_UPDATE_EVENT_ALL, "abghi"},
        RunCase{2205, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, "acdefh"},
        RunCase{2206, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, "aefh"},
        RunCase{3199, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, "aeh"},
        RunCase{3135, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, "aeh"},
        RunCase{3134, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, "aefh"},
        RunCase{3737, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START, "bg"},
        RunCase{3739, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START, "b"},
        RunCase{3737, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE, "i"},
        RunCase{1, CONFIG_UPDATE_EVENT_BEFORE_VEXAD_START, ""},
        // Compared as unsigned: a negative build number is above every step's number.
        RunCase{-5, CONFIG_UPDATE_EVENT_ALL, "abi"},
        RunCase{INT32_MAX, CONFIG_UPDATE_EVENT_ALL, "abi"}));

// Steps 'b' and 'c' return -1 and -7, yet 'c' and 'd' still run after them; the driver reports -1
// only at the end.
TEST(ConfigRun, FailedStepsAreReportedAndLaterStepsStillRun) {
    const CONFIG_UPDATE_STEP steps[] = {
        {0, fake_step<'a', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        {2000, fake_step<'b', -1>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        {0, fake_step<'c', -7>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        {3000, fake_step<'d', 0>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        CONFIG_UPDATE_STEP_END,
    };
    gCalls.clear();
    EXPECT_EQ(ConfigUpdateRun(1000, CONFIG_UPDATE_EVENT_ALL, steps), -1);
    EXPECT_EQ(std::string(gCalls.begin(), gCalls.end()), "abcd");
}

// Results of 1 and 255 count as success: only a negative result makes the run fail.
TEST(ConfigRun, OnlyTheSignOfAStepResultCounts) {
    const CONFIG_UPDATE_STEP steps[] = {
        {0, fake_step<'a', 1>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        {2000, fake_step<'b', 255>, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
        CONFIG_UPDATE_STEP_END,
    };
    gCalls.clear();
    EXPECT_EQ(ConfigUpdateRun(1000, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START, steps), 0);
    EXPECT_EQ(std::string(gCalls.begin(), gCalls.end()), "ab");
}

TEST(ConfigRun, EmptyTableAndMissingTable) {
    const CONFIG_UPDATE_STEP empty[] = {CONFIG_UPDATE_STEP_END};
    // A table holding only the end marker succeeds with nothing to run, but a null table is an
    // error.
    EXPECT_EQ(ConfigUpdateRun(1000, CONFIG_UPDATE_EVENT_ALL, empty), 0);
    EXPECT_EQ(ConfigUpdateRun(1000, CONFIG_UPDATE_EVENT_ALL, nullptr), -1);
}

// versionFile is written to a temporary VERSION file; result is what the preparation must return.
struct PrepareCase {
    std::string versionFile; // contents
    std::string event;
    int result;
    CONFIG_UPDATE_INFO info; // checked when the preparation succeeds
};

class ConfigPrepare : public ::testing::TestWithParam<PrepareCase> {};

// The info starts as {-2, -2, -2}. On success it must equal the case's info; on failure every
// field must keep -2, so a failed preparation writes nothing.
TEST_P(ConfigPrepare, ReadsTheVersionFileAndMapsTheEvent) {
    const PrepareCase &c = GetParam();
    tarntest::TempDir dir;
    std::string version = dir.file("VERSION");
    tarntest::write_file(version, c.versionFile);
    const CONFIG_UPDATE_INFO untouched{-2, -2, -2};
    CONFIG_UPDATE_INFO info = untouched;
    ASSERT_EQ(ConfigUpdatePrepare(version.c_str(), c.event.c_str(), &info), c.result);
    const CONFIG_UPDATE_INFO &expected = c.result == 0 ? c.info : untouched;
    EXPECT_EQ(info.buildNumber, expected.buildNumber);
    EXPECT_EQ(info.smallFixNumber, expected.smallFixNumber);
    EXPECT_EQ(info.event, expected.event);
}

// A version file whose build number is 3736 and whose small-fix number is 4.
const std::string kVersion3736 = "majorversion=\"5\"\nbuildnumber=\"3736\"\nsmallfixnumber=\"4\"\n";

// Event names must match exactly: "All", "all " and "" fail. "all" maps to 5 and the four named
// events to 1 to 4. A missing small-fix number gives -1 and a non-numeric one gives 0. A build
// number of 0, no digits, an empty value or no build line fails. 99999999999 is clamped to
// INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigPrepare,
    ::testing::Values(
        PrepareCase{kVersion3736, "all", 0, {3736, 4, CONFIG_UPDATE_EVENT_ALL}},
        PrepareCase{kVersion3736, "before_network_start", 0, {3736, 4, 1}},
        PrepareCase{kVersion3736, "before_space_assemble", 0, {3736, 4, 2}},
        PrepareCase{kVersion3736, "before_vexad_start", 0, {3736, 4, 3}},
        PrepareCase{kVersion3736, "before_service_start", 0, {3736, 4, 4}},
        PrepareCase{"buildnumber=\"2205\"\n", "all", 0, {2205, -1, 5}},
        // Decimal conversion: leading blanks and a sign allowed, stops at the first non-digit.
        PrepareCase{"buildnumber=\"  +42x\"\nsmallfixnumber=\"x\"\n", "all", 0, {42, 0, 5}},
        PrepareCase{"buildnumber=-7\n", "all", 0, {-7, -1, 5}},
        PrepareCase{"buildnumber=99999999999\n", "all", 0, {INT32_MAX, -1, 5}},
        PrepareCase{kVersion3736, "All", -1, {}}, PrepareCase{kVersion3736, "all ", -1, {}},
        PrepareCase{kVersion3736, "", -1, {}}, PrepareCase{"buildnumber=\"0\"\n", "all", -1, {}},
        PrepareCase{"buildnumber=\"abc\"\n", "all", -1, {}},
        PrepareCase{"buildnumber=\"\"\n", "all", -1, {}},
        PrepareCase{"buildnumber=\n", "all", -1, {}},
        PrepareCase{"smallfixnumber=\"4\"\n", "all", -1, {}}, PrepareCase{"", "all", -1, {}}));

// Each of the three pointers is checked on its own: a null event or info fails even with a
// readable file, and so does a file that does not exist.
TEST(ConfigPrepareArguments, MissingFileAndNullArgumentsFail) {
    CONFIG_UPDATE_INFO info{};
    EXPECT_EQ(ConfigUpdatePrepare("/nonexistent/VERSION", "all", &info), -1);
    EXPECT_EQ(ConfigUpdatePrepare(nullptr, "all", &info), -1);
    EXPECT_EQ(ConfigUpdatePrepare("/etc/hostname", nullptr, &info), -1);
    EXPECT_EQ(ConfigUpdatePrepare("/etc/hostname", "all", nullptr), -1);
}

} // namespace
