/*
 * Builds fan tables for unit tests whose sensor and debug callbacks read a file-wide array indexed
 * by table name, one template instance per name. The constructor links tables and statuses in the
 * given order, all sharing one level vector, and resets the readings. set changes a table's next
 * answer, and update zeroes each status's last-update time before calling
 * TARNFanTemperatureUpdate.
 */
#include "fan_fixture.h"

#include <utility>

namespace fantest {

namespace {

// Shared with the callbacks, which receive no bench pointer, so constructing a second bench resets
// the first one's readings.
std::array<Reading, FAN_TABLE_TYPE_MAX> gReadings;

template <int N> BOOL debug_switch(int *temperature, FAN_CONFIG_HANDLE *) {
    // Only values above 0 count as a debug reading, so the default −1 and 0 both leave the switch
    // off.
    if (gReadings[N].debugTemperature > 0) {
        *temperature = gReadings[N].debugTemperature;
        return TRUE;
    }
    return FALSE;
}

template <int N> GET_TEMP_RET_T sensor(int *temperature, FAN_CONFIG_HANDLE *) {
    *temperature = gReadings[N].temperature;
    return gReadings[N].result;
}

template <int N> FAN_TABLE_OPS_T ops_of() {
    FAN_TABLE_OPS_T ops{};
    ops.name = static_cast<FAN_TABLE_TYPE_NAME_T>(N);
    ops.IsDebugON = debug_switch<N>;
    ops.TemperatureGet = sensor<N>;
    ops.LevelGet = TARNFanTableLevelGet;
    return ops;
}

} // namespace

// ops_ is filled for names 0 to 4, and each name indexes both ops_ and gReadings. The tables point
// into this bench's own vectors, which are sized here and never resized.
FanBench::FanBench(std::vector<FAN_TABLE_TYPE_NAME_T> names, std::vector<FAN_TABLE_LEVEL_T> levels)
    : levels_(std::move(levels)), tables_(names.size()),
      statuses_(names.size()), ops_{ops_of<0>(), ops_of<1>(), ops_of<2>(), ops_of<3>(),
                                    ops_of<4>()} {
    for (std::size_t i = 0; i < names.size(); ++i) {
        tables_[i].name = names[i];
        tables_[i].pFanTableLevels = levels_.data();
        tables_[i].iFanTableSize = static_cast<int>(levels_.size());
        tables_[i].ops = &ops_[names[i]];
        tables_[i].pNext = i + 1 < names.size() ? &tables_[i + 1] : nullptr;
        TARNFanStatusInit(&statuses_[i].status);
        statuses_[i].status.tableName = names[i];
        statuses_[i].status.threshold = 3;
        statuses_[i].pNext = i + 1 < names.size() ? &statuses_[i + 1] : nullptr;
    }
    handle_.pCurrFanList = statuses_.data();
    gReadings.fill(Reading{});
}

void FanBench::set(FAN_TABLE_TYPE_NAME_T name, Reading reading) {
    gReadings[name] = reading;
}

BOOL FanBench::update() {
    for (auto &entry : statuses_) {
        // Zeroing the timestamp makes every period count as elapsed, so each call reads every
        // sensor.
        entry.status.timeLastUpdate = 0;
    }
    return TARNFanTemperatureUpdate(&handle_, tables_.data(), &debugOn_);
}

std::vector<FAN_TABLE_LEVEL_T> FanBench::default_levels() {
    return {{40, FAN_SPEED_STOP, TEMPERATURE_ACTION_NONE, 10, 3, 0},
            {50, FAN_SPEED_LOW, TEMPERATURE_ACTION_NONE, 10, 3, 1},
            {60, FAN_SPEED_HIGH, TEMPERATURE_ACTION_ALERT_LED, 5, 2, 2},
            {70, FAN_SPEED_FULL, TEMPERATURE_ACTION_SHUTDOWN, 5, 1, 3}};
}

} // namespace fantest
