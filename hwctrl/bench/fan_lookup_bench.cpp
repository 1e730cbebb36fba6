// One fan evaluation of a model with eight disks: every table read (thermal sensor, the hottest
// of eight disks, CPU) and merged into one command, as the daemon does every few seconds.
// Baseline: reading the eight disk temperatures alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "hwctrl/fan.h"

namespace {

// Eight fixed disk readings. hottest_disk uses their maximum, 47, before it adds the drift.
std::array<int, 8> gDiskTemperatures = {38, 41, 44, 39, 47, 42, 40, 45};
// All three readers share this counter, so a call to any of them advances it for the others.
int gStep = 0;

BOOL no_debug(int *, FAN_CONFIG_HANDLE *) {
    return FALSE;
}

/* The readings drift so that levels keep changing. */
int drift() {
    // Cycles from -12 to 11 as gStep goes from 0 to 23, then repeats at 24 (while gStep stays
    // non-negative). Thermal therefore ranges from 33 to 56 and CPU from 58 to 81.
    return (gStep++ % 24) - 12;
}

GET_TEMP_RET_T thermal(int *temperature, FAN_CONFIG_HANDLE *) {
    *temperature = 45 + drift();
    return GET_TEMP_THERMAL;
}

GET_TEMP_RET_T hottest_disk(int *temperature, FAN_CONFIG_HANDLE *) {
    // Drift is taken once per call and shifts the whole disk maximum, e.g. 47 - 12 = 35 at step 0.
    int offset = drift();
    *temperature = *std::max_element(gDiskTemperatures.begin(), gDiskTemperatures.end()) + offset;
    return GET_TEMP_DISK;
}

GET_TEMP_RET_T cpu(int *temperature, FAN_CONFIG_HANDLE *) {
    *temperature = 70 + drift();
    return GET_TEMP_CPU;
}

// Builds eight ascending levels four degrees apart, starting at `first`, paired in order with the
// speeds from stop to full; levels(30) gives 30, 34, ..., 58.
std::vector<FAN_TABLE_LEVEL_T> levels(unsigned first) {
    std::vector<FAN_TABLE_LEVEL_T> result;
    const FAN_SPEED speeds[] = {FAN_SPEED_STOP,      FAN_SPEED_ULTRA_LOW, FAN_SPEED_VERY_LOW,
                                FAN_SPEED_LOW,       FAN_SPEED_MIDDLE,    FAN_SPEED_HIGH,
                                FAN_SPEED_VERY_HIGH, FAN_SPEED_FULL};
    for (unsigned i = 0; i < 8; ++i) {
        // Only the last level, index 7, carries the shutdown action.
        result.push_back({first + 4 * i, speeds[i],
                          i == 7 ? TEMPERATURE_ACTION_SHUTDOWN : TEMPERATURE_ACTION_NONE, 10, 2,
                          i});
    }
    return result;
}

// Tables, ops and statuses point into the object's own members, so a Model must stay where it was
// built; a copy would keep pointers into the original.
struct Model {
    std::vector<FAN_TABLE_LEVEL_T> thermalLevels = levels(30);
    std::vector<FAN_TABLE_LEVEL_T> diskLevels = levels(32);
    std::vector<FAN_TABLE_LEVEL_T> cpuLevels = levels(55);
    // Members are initialized in declaration order, so the level vectors and ops exist before the
    // constructor links tables to them.
    FAN_TABLE_OPS_T ops[3] = {
        {FAN_TABLE_THERMAL, no_debug, thermal, TARNFanTableLevelGet, nullptr},
        {FAN_TABLE_DISKTMP, no_debug, hottest_disk, TARNFanTableLevelGet, nullptr},
        {FAN_TABLE_CPUTMP, no_debug, cpu, TARNFanTableLevelGet, nullptr}};
    FAN_TABLE_TYPE_T tables[3];
    VEXAD_FAN_STATUS_LIST statuses[3];
    FAN_CONFIG_HANDLE handle{};

    Model() {
        std::vector<FAN_TABLE_LEVEL_T> *all[3] = {&thermalLevels, &diskLevels, &cpuLevels};
        for (int i = 0; i < 3; ++i) {
            // Links the three tables into a list in the order thermal, disk, CPU; the last one has
            // no successor.
            tables[i] = {ops[i].name, all[i]->data(), static_cast<int>(all[i]->size()), &ops[i],
                         i < 2 ? &tables[i + 1] : nullptr};
            TARNFanStatusInit(&statuses[i].status);
            statuses[i].status.tableName = ops[i].name;
            // Status entries are chained the same way and named after their tables, so the list
            // has one status per table in the same order.
            statuses[i].pNext = i < 2 ? &statuses[i + 1] : nullptr;
        }
        handle.pCurrFanList = statuses;
        handle.blForceChange = TRUE; /* every call reads and levels every table */
    }
};

void BM_FanLookupEightDisks(benchmark::State &state) {
    Model model;
    VEXAD_FAN_STATUS merged;
    for (auto _ : state) {
        // Reset on each iteration so every update starts from the same debug flag.
        BOOL debugOn = FALSE;
        benchmark::DoNotOptimize(TARNFanTemperatureUpdate(&model.handle, model.tables, &debugOn));
        benchmark::DoNotOptimize(TARNFanTableLookUp(&model.handle, model.tables, &merged));
    }
}
BENCHMARK(BM_FanLookupEightDisks);

void BM_BaselineReadEightDisks(benchmark::State &state) {
    for (auto _ : state) {
        int temperature = 0;
        // hottest_disk ignores its handle, so nullptr is enough here. The call still advances
        // gStep.
        benchmark::DoNotOptimize(hottest_disk(&temperature, nullptr));
        benchmark::DoNotOptimize(temperature);
    }
}
BENCHMARK(BM_BaselineReadEightDisks);

} // namespace

BENCHMARK_MAIN();
