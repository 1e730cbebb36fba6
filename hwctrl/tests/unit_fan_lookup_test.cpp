// Merging the per-table statuses into one fan command, and the level of a reading.
#include <gtest/gtest.h>

#include <vector>

#include "fan_fixture.h"

namespace {

// Period 10 + level and threshold = level tag each status, so the merged result shows which one it
// copied; level 2 gives period 12 and threshold 2.
VEXAD_FAN_STATUS status_of(FAN_TABLE_TYPE_NAME_T table, int level, FAN_SPEED speed,
                           TEMPERATURE_ACTION_T action) {
    VEXAD_FAN_STATUS status;
    TARNFanStatusInit(&status);
    status.tableName = table;
    status.iLevel = level;
    status.speed = speed;
    status.action = action;
    status.periodInSec = static_cast<unsigned>(10 + level);
    status.threshold = static_cast<unsigned>(level);
    return status;
}

struct MergeCase {
    const char *what;
    std::vector<VEXAD_FAN_STATUS> statuses;
    BOOL answer;
    FAN_TABLE_TYPE_NAME_T table;
    int level;
    FAN_SPEED speed;
    int action;
};

class FanMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FanMerge, OneCommandFromAllTables) {
    const MergeCase &c = GetParam();
    // The statuses become a linked list in vector order, and an empty vector gives a null list
    // head.
    std::vector<VEXAD_FAN_STATUS_LIST> list(c.statuses.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].status = c.statuses[i];
        list[i].pNext = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    FAN_CONFIG_HANDLE handle{};
    handle.pCurrFanList = list.empty() ? nullptr : list.data();
    FAN_TABLE_TYPE_T table{};
    VEXAD_FAN_STATUS merged;
    EXPECT_EQ(TARNFanTableLookUp(&handle, &table, &merged), c.answer) << c.what;
    EXPECT_EQ(merged.tableName, c.table) << c.what;
    EXPECT_EQ(merged.iLevel, c.level) << c.what;
    EXPECT_EQ(merged.speed, c.speed) << c.what;
    EXPECT_EQ(static_cast<int>(merged.action), c.action) << c.what;
    // The no-status case expects level −1, so period and threshold are checked only when a status
    // was copied.
    if (c.level >= 0) {
        EXPECT_EQ(merged.periodInSec, static_cast<unsigned>(10 + c.level)) << c.what;
        EXPECT_EQ(merged.threshold, static_cast<unsigned>(c.level)) << c.what;
    }
}

// The highest speed wins: HIGH over MIDDLE and LOW. A shutdown beats a faster table without one.
// Actions combine, alert 1 plus shutdown 2 giving 3, with the shutdown status's level and speed.
// On equal speed the earlier status stays. A status named with the FAN_TABLE_TYPE_MAX sentinel
// answers FALSE, though its fields are still copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanMerge,
    ::testing::Values(
        MergeCase{"no statuses", {}, FALSE, FAN_TABLE_TYPE_UNKNOW, -1, FAN_SPEED_UNKNOWN, 0},
        MergeCase{"fastest table wins",
                  {status_of(FAN_TABLE_THERMAL, 1, FAN_SPEED_LOW, TEMPERATURE_ACTION_NONE),
                   status_of(FAN_TABLE_DISKTMP, 2, FAN_SPEED_HIGH, TEMPERATURE_ACTION_ALERT_LED),
                   status_of(FAN_TABLE_CPUTMP, 1, FAN_SPEED_MIDDLE, TEMPERATURE_ACTION_NONE)},
                  TRUE,
                  FAN_TABLE_DISKTMP,
                  2,
                  FAN_SPEED_HIGH,
                  1},
        MergeCase{"shutdown wins over a faster table",
                  {status_of(FAN_TABLE_THERMAL, 3, FAN_SPEED_FULL, TEMPERATURE_ACTION_NONE),
                   status_of(FAN_TABLE_DISKTMP, 1, FAN_SPEED_LOW, TEMPERATURE_ACTION_SHUTDOWN)},
                  TRUE,
                  FAN_TABLE_DISKTMP,
                  1,
                  FAN_SPEED_LOW,
                  2},
        MergeCase{"actions add up",
                  {status_of(FAN_TABLE_THERMAL, 2, FAN_SPEED_HIGH, TEMPERATURE_ACTION_ALERT_LED),
                   status_of(FAN_TABLE_CPUTMP, 3, FAN_SPEED_HIGH, TEMPERATURE_ACTION_SHUTDOWN)},
                  TRUE,
                  FAN_TABLE_CPUTMP,
                  3,
                  FAN_SPEED_HIGH,
                  3},
        MergeCase{"equal speed keeps the first",
                  {status_of(FAN_TABLE_THERMAL, 1, FAN_SPEED_LOW, TEMPERATURE_ACTION_NONE),
                   status_of(FAN_TABLE_CPUTMP, 2, FAN_SPEED_LOW, TEMPERATURE_ACTION_NONE)},
                  TRUE,
                  FAN_TABLE_THERMAL,
                  1,
                  FAN_SPEED_LOW,
                  0},
        MergeCase{"a level of the table-name sentinel is no command",
                  {status_of(FAN_TABLE_TYPE_MAX, 1, FAN_SPEED_LOW, TEMPERATURE_ACTION_NONE)},
                  FALSE,
                  FAN_TABLE_TYPE_MAX,
                  1,
                  FAN_SPEED_LOW,
                  0}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// A null handle, table or output each answers FALSE.
TEST(FanLookUp, MissingArgumentsAnswerFalse) {
    FAN_CONFIG_HANDLE handle{};
    FAN_TABLE_TYPE_T table{};
    VEXAD_FAN_STATUS merged;
    EXPECT_EQ(TARNFanTableLookUp(nullptr, &table, &merged), FALSE);
    EXPECT_EQ(TARNFanTableLookUp(&handle, nullptr, &merged), FALSE);
    EXPECT_EQ(TARNFanTableLookUp(&handle, &table, nullptr), FALSE);
}

// Each parameter pairs a reading with the level index expected for it.
class FanLevelOfReading : public ::testing::TestWithParam<std::pair<int, unsigned>> {};

// The levels end at 40, 50, 60 and 70. A reading equal to a bound stays in that level, so 40 gives
// 0 and 41 gives 1. Anything below 40 gives 0, and anything above 70 gets the last level, 3.
TEST_P(FanLevelOfReading, FirstLevelAtOrAboveTheReading) {
    std::vector<FAN_TABLE_LEVEL_T> levels = fantest::FanBench::default_levels();
    FAN_TABLE_TYPE_T table{};
    table.pFanTableLevels = levels.data();
    table.iFanTableSize = static_cast<int>(levels.size());
    FAN_TABLE_LEVEL_T *level = nullptr;
    ASSERT_EQ(TARNFanTableLevelGet(&level, GetParam().first, &table), 0);
    EXPECT_EQ(level->level, GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Cases, FanLevelOfReading,
                         ::testing::Values(std::pair{-40, 0u}, std::pair{40, 0u}, std::pair{41, 1u},
                                           std::pair{60, 2u}, std::pair{61, 3u},
                                           std::pair{500, 3u}));

// A zero-size table and a null output pointer both answer −1.
TEST(FanLevelOfReading, EmptyTableFails) {
    FAN_TABLE_TYPE_T table{};
    FAN_TABLE_LEVEL_T *level = nullptr;
    EXPECT_EQ(TARNFanTableLevelGet(&level, 30, &table), -1);
    EXPECT_EQ(TARNFanTableLevelGet(nullptr, 30, &table), -1);
}

TEST(FanTableName, TextOfEveryName) {
    EXPECT_STREQ(TARNFanTableNameGet(FAN_TABLE_THERMAL), "thermal");
    EXPECT_STREQ(TARNFanTableNameGet(FAN_TABLE_DISKTMP), "disk");
    EXPECT_STREQ(TARNFanTableNameGet(FAN_TABLE_CPUTMP), "cpu");
    EXPECT_STREQ(TARNFanTableNameGet(FAN_TABLE_EUNIT_DISKTMP), "eunit_disk");
    // The table-name sentinel gets the text unknown rather than a table's name.
    EXPECT_STREQ(TARNFanTableNameGet(FAN_TABLE_TYPE_MAX), "unknown");
}

} // namespace
