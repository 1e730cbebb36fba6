// Readings turn into levels only after the confirmation count; forced changes, periods and the
// sensors' special answers.
#include <gtest/gtest.h>

#include <ctime>

#include "fan_fixture.h"

namespace {

using fantest::FanBench;
using fantest::Reading;

// One scenario: temperatures fed in order, with the iLevel and uiCurrentThreshold expected after
// each; levels and pendingCounts are indexed by the reading's position, so all three vectors need
// the same length.
struct HysteresisCase {
    const char *what;
    bool force;
    std::vector<int> temperatures;
    std::vector<int> levels;             /* iLevel after each reading */
    std::vector<unsigned> pendingCounts; /* uiCurrentThreshold after each reading */
};

class FanHysteresis : public ::testing::TestWithParam<HysteresisCase> {};

// Tracing the first case, where level 1 has threshold 3: reading 45 leaves iLevel at -1 with the
// count at 1, then 2, and the third reading switches to level 1 and resets the count to 0.
TEST_P(FanHysteresis, LevelChangesAfterTheConfirmationCount) {
    const HysteresisCase &c = GetParam();
    FanBench bench({FAN_TABLE_DISKTMP});
    // The flag is set once and stays for every update in the loop, so a forced case takes each new
    // level at once and never builds a count.
    bench.handle().blForceChange = c.force ? TRUE : FALSE;
    for (std::size_t i = 0; i < c.temperatures.size(); ++i) {
        bench.set(FAN_TABLE_DISKTMP, Reading{GET_TEMP_DISK, c.temperatures[i]});
        // The update reports TRUE even while a change is still only pending.
        EXPECT_EQ(bench.update(), TRUE);
        EXPECT_EQ(bench.status(0).iLevel, c.levels[i]) << c.what << " reading " << i;
        EXPECT_EQ(bench.status(0).uiCurrentThreshold, c.pendingCounts[i])
            << c.what << " reading " << i;
    }
}

// In the third case, 46 and 44 still map to level 1, so the count stays at 0. The fourth case
// shows that a reading back at the current level discards a partial count. The fifth shows that
// the drop from level 2 uses level 2's threshold of 2, not level 1's 3. Cases are named by their
// index so that the test names stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanHysteresis,
    ::testing::Values(
        HysteresisCase{
            "third differing reading switches", false, {45, 45, 45}, {-1, -1, 1}, {1, 2, 0}},
        HysteresisCase{"forced change takes the first", true, {45, 55}, {1, 2}, {0, 0}},
        HysteresisCase{"same level keeps the count at zero",
                       false,
                       {45, 45, 45, 46, 44},
                       {-1, -1, 1, 1, 1},
                       {1, 2, 0, 0, 0}},
        /* level 1 has threshold 3: two hot readings, one back at level 1, restart counting */
        HysteresisCase{"an interrupted rise starts over",
                       false,
                       {45, 45, 45, 65, 65, 45, 65},
                       {-1, -1, 1, 1, 1, 1, 1},
                       {1, 2, 0, 1, 2, 0, 1}},
        /* level 2 has threshold 2, so falling back needs two readings */
        HysteresisCase{"the new level's own count applies",
                       false,
                       {55, 55, 55, 45, 45},
                       {-1, -1, 2, 2, 1},
                       {1, 2, 0, 1, 0}}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// A forced reading of 65 on the CPU table lands on level 3. The status takes that level's speed,
// action, period of 5 seconds and threshold of 1, and gets a non-zero update time.
TEST(FanUpdate, TakenLevelCopiesSpeedActionPeriodAndThreshold) {
    FanBench bench({FAN_TABLE_CPUTMP});
    bench.handle().blForceChange = TRUE;
    bench.set(FAN_TABLE_CPUTMP, Reading{GET_TEMP_CPU, 65});
    ASSERT_EQ(bench.update(), TRUE);
    const VEXAD_FAN_STATUS &status = bench.status(0);
    EXPECT_EQ(status.iLevel, 3);
    EXPECT_EQ(status.speed, FAN_SPEED_FULL);
    EXPECT_EQ(status.action, TEMPERATURE_ACTION_SHUTDOWN);
    EXPECT_EQ(status.periodInSec, 5u);
    EXPECT_EQ(status.threshold, 1u);
    EXPECT_NE(status.timeLastUpdate, 0);
}

// With a period of 3600 seconds and the last update stamped now, the period has not elapsed, so
// the table is not read. The call returns FALSE and no confirmation count starts.
TEST(FanUpdate, ATableWithinItsPeriodIsNotRead) {
    FanBench bench({FAN_TABLE_DISKTMP});
    bench.set(FAN_TABLE_DISKTMP, Reading{GET_TEMP_DISK, 65});
    VEXAD_FAN_STATUS &status = bench.status(0);
    status.periodInSec = 3600;
    status.timeLastUpdate = time(nullptr);
    BOOL debugOn = FALSE;
    // Called directly rather than through the bench so that the debug flag can be passed in.
    EXPECT_EQ(TARNFanTemperatureUpdate(&bench.handle(), bench.tables(), &debugOn), FALSE);
    EXPECT_EQ(status.uiCurrentThreshold, 0u);
    // Forcing overrides the period: the same call now reads the table and takes level 3 at once.
    bench.handle().blForceChange = TRUE;
    EXPECT_EQ(TARNFanTemperatureUpdate(&bench.handle(), bench.tables(), &debugOn), TRUE);
    EXPECT_EQ(status.iLevel, 3);
}

// The sensor's return code, plus the update result, level and period expected after a forced
// reading of 55.
struct SensorAnswerCase {
    GET_TEMP_RET_T answer;
    BOOL updated;
    int level;
    unsigned period;
};

class FanSensorAnswer : public ::testing::TestWithParam<SensorAnswerCase> {};

TEST_P(FanSensorAnswer, SpecialAnswersOfTheSensor) {
    const SensorAnswerCase &c = GetParam();
    FanBench bench({FAN_TABLE_DISKTMP});
    bench.handle().blForceChange = TRUE;
    // Presetting 99 shows which answers rewrite the period: a failure and an empty enclosure leave
    // it at 99, while the others replace it.
    bench.status(0).periodInSec = 99;
    bench.set(FAN_TABLE_DISKTMP, Reading{c.answer, 55});
    EXPECT_EQ(bench.update(), c.updated);
    EXPECT_EQ(bench.status(0).iLevel, c.level);
    EXPECT_EQ(bench.status(0).periodInSec, c.period);
}

// Only the hibernation answer and a real enclosure reading count as updates. An enclosure reading
// of 55 yields level 2 with a 5-second period.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanSensorAnswer,
    ::testing::Values(SensorAnswerCase{GET_TEMP_FAIL, FALSE, -1, 99},
                      SensorAnswerCase{GET_TEMP_EBOX_EMPTY, FALSE, -1, 99},
                      /* a solid-state disk is read at the first level's pace, never leveled */
                      SensorAnswerCase{GET_TEMP_SSD, FALSE, -1, 10},
                      /* hibernating disks: the unknown level, read again in 20 seconds */
                      SensorAnswerCase{GET_TEMP_NO_SUPPORT_HIBERNATION, TRUE, -1, 20},
                      SensorAnswerCase{GET_TEMP_EBOX, TRUE, 2, 5}));

// Hibernation sets the speed to FAN_SPEED_UNKNOWN, and TARNFanTableLookUp then returns FALSE
// instead of producing a merged command.
TEST(FanUpdate, HibernationLevelLeavesTheLookupWithoutACommand) {
    FanBench bench({FAN_TABLE_DISKTMP});
    bench.handle().blForceChange = TRUE;
    bench.set(FAN_TABLE_DISKTMP, Reading{GET_TEMP_NO_SUPPORT_HIBERNATION, 0});
    ASSERT_EQ(bench.update(), TRUE);
    EXPECT_EQ(bench.status(0).speed, FAN_SPEED_UNKNOWN);
    VEXAD_FAN_STATUS merged;
    EXPECT_EQ(TARNFanTableLookUp(&bench.handle(), bench.tables(), &merged), FALSE);
}

// The thermal sensor fails, but its reading carries a debug temperature of 65 as the third field.
// That value is used instead, giving level 3 and setting the debug flag. The disk table at 30
// still goes through its own sensor to level 0.
TEST(FanUpdate, DebugTemperatureReplacesTheSensor) {
    FanBench bench({FAN_TABLE_THERMAL, FAN_TABLE_DISKTMP});
    bench.handle().blForceChange = TRUE;
    bench.set(FAN_TABLE_THERMAL, Reading{GET_TEMP_FAIL, 0, 65});
    bench.set(FAN_TABLE_DISKTMP, Reading{GET_TEMP_DISK, 30});
    EXPECT_EQ(bench.update(), TRUE);
    EXPECT_EQ(bench.debugOn(), TRUE);
    EXPECT_EQ(bench.status(0).iLevel, 3);
    EXPECT_EQ(bench.status(1).iLevel, 0);
}

// Status 0 names a different table and the disk table lacks LevelGet, so both stay at -1. The CPU
// table alone is updated, which is enough for the call to return TRUE.
TEST(FanUpdate, MismatchedOrIncompleteTablesAreSkipped) {
    FanBench bench({FAN_TABLE_THERMAL, FAN_TABLE_DISKTMP, FAN_TABLE_CPUTMP});
    bench.handle().blForceChange = TRUE;
    bench.status(0).tableName = FAN_TABLE_CPUTMP; /* the status of another table */
    bench.ops(FAN_TABLE_DISKTMP).LevelGet = nullptr;
    bench.set(FAN_TABLE_THERMAL, Reading{GET_TEMP_THERMAL, 65});
    bench.set(FAN_TABLE_DISKTMP, Reading{GET_TEMP_DISK, 65});
    bench.set(FAN_TABLE_CPUTMP, Reading{GET_TEMP_CPU, 65});
    EXPECT_EQ(bench.update(), TRUE);
    EXPECT_EQ(bench.status(0).iLevel, -1);
    EXPECT_EQ(bench.status(1).iLevel, -1);
    EXPECT_EQ(bench.status(2).iLevel, 3);
    bench.ops(FAN_TABLE_CPUTMP).IsDebugON = nullptr;
    bench.ops(FAN_TABLE_CPUTMP).TemperatureGet = nullptr;
    // The level is reset so that a stale level 3 cannot pass the next check. With the CPU table's
    // operations removed, no table is updated and the call returns FALSE.
    bench.status(2).iLevel = -1;
    EXPECT_EQ(bench.update(), FALSE);
    EXPECT_EQ(bench.status(2).iLevel, -1);
}

// A null handle, null tables or a zero-initialised handle each make the call return FALSE before
// any table is touched.
TEST(FanUpdate, MissingArgumentsAnswerFalse) {
    FanBench bench({FAN_TABLE_DISKTMP});
    BOOL debugOn = FALSE;
    EXPECT_EQ(TARNFanTemperatureUpdate(nullptr, bench.tables(), &debugOn), FALSE);
    EXPECT_EQ(TARNFanTemperatureUpdate(&bench.handle(), nullptr, &debugOn), FALSE);
    FAN_CONFIG_HANDLE empty{};
    EXPECT_EQ(TARNFanTemperatureUpdate(&empty, bench.tables(), &debugOn), FALSE);
}

} // namespace
