/* fan: runs the fan tables of a file over a temperature trace on a virtual clock and prints the
 * merged fan command after each sample.
 *
 * Tables file, one level per line in rising temperature:  TABLE TEMPERATURE SPEED ACTION PERIOD
 * THRESHOLD (table: thermal, disk, cpu, eunit_disk; action: none, alert, shutdown).
 * Trace file: a header "time SENSOR..." naming the tables read, then one line of whole numbers
 * per sample (time in seconds, rising). "#" starts a comment line. */
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "commands.h"
#include "hwctrl/fan.h"

namespace hwtool {

namespace {

constexpr std::pair<std::string_view, FAN_SPEED> kSpeeds[] = {{"stop", FAN_SPEED_STOP},
                                                              {"ultra_low", FAN_SPEED_ULTRA_LOW},
                                                              {"very_low", FAN_SPEED_VERY_LOW},
                                                              {"low", FAN_SPEED_LOW},
                                                              {"middle", FAN_SPEED_MIDDLE},
                                                              {"high", FAN_SPEED_HIGH},
                                                              {"very_high", FAN_SPEED_VERY_HIGH},
                                                              {"ultra_high", FAN_SPEED_ULTRA_HIGH},
                                                              {"full", FAN_SPEED_FULL}};
constexpr std::pair<std::string_view, TEMPERATURE_ACTION_T> kActions[] = {
    {"none", TEMPERATURE_ACTION_NONE},
    {"alert", TEMPERATURE_ACTION_ALERT_LED},
    {"shutdown", TEMPERATURE_ACTION_SHUTDOWN}};
constexpr FAN_TABLE_TYPE_NAME_T kTableNames[] = {FAN_TABLE_THERMAL, FAN_TABLE_DISKTMP,
                                                 FAN_TABLE_CPUTMP, FAN_TABLE_EUNIT_DISKTMP};
constexpr std::size_t kMaxLevels = 64;
constexpr std::size_t kMaxSamples = 100000;

template <typename T, std::size_t N>
bool lookup(const std::pair<std::string_view, T> (&table)[N], const std::string &word, T &out) {
    for (const auto &[name, value] : table) {
        if (name == word) {
            out = value;
            return true;
        }
    }
    return false;
}

bool table_of(const std::string &word, FAN_TABLE_TYPE_NAME_T &out) {
    for (FAN_TABLE_TYPE_NAME_T name : kTableNames) {
        if (word == TARNFanTableNameGet(name)) {
            out = name;
            return true;
        }
    }
    return false;
}

const char *speed_name(FAN_SPEED speed) {
    for (const auto &[name, value] : kSpeeds) {
        if (value == speed) {
            return name.data();
        }
    }
    return "unknown";
}

/* Meaningful lines of a file: comments and blank lines dropped. */
bool read_lines(const std::string &path, std::vector<std::string> &lines) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return true;
}

/* The trace's current sample, read by every table's sensor. */
std::array<int, FAN_TABLE_TYPE_MAX> gSample{};
std::array<bool, FAN_TABLE_TYPE_MAX> gTraced{};

BOOL no_debug(int *, FAN_CONFIG_HANDLE *) {
    return FALSE;
}

template <int N> GET_TEMP_RET_T traced(int *temperature, FAN_CONFIG_HANDLE *) {
    *temperature = gSample[N];
    return gTraced[N] ? GET_TEMP_THERMAL : GET_TEMP_FAIL;
}

constexpr FAN_TABLE_OPS_T ops_of(int n, GET_TEMP_RET_T (*sensor)(int *, FAN_CONFIG_HANDLE *)) {
    return FAN_TABLE_OPS_T{static_cast<FAN_TABLE_TYPE_NAME_T>(n), no_debug, sensor,
                           TARNFanTableLevelGet, nullptr};
}

FAN_TABLE_OPS_T gOps[FAN_TABLE_TYPE_MAX] = {ops_of(0, traced<0>), ops_of(1, traced<1>),
                                            ops_of(2, traced<2>), ops_of(3, traced<3>),
                                            ops_of(4, traced<4>)};

struct Tables {
    std::map<FAN_TABLE_TYPE_NAME_T, std::vector<FAN_TABLE_LEVEL_T>> levels;
    std::vector<FAN_TABLE_TYPE_T> list;
    std::vector<VEXAD_FAN_STATUS_LIST> statuses;
};

bool parse_tables(const std::vector<std::string> &lines, Tables &tables, std::string &error) {
    for (const std::string &line : lines) {
        std::istringstream words(line);
        std::string table, speed, action, rest;
        FAN_TABLE_LEVEL_T level{};
        FAN_TABLE_TYPE_NAME_T name{};
        long temperature = 0, period = 0, threshold = 0;
        if (!(words >> table >> temperature >> speed >> action >> period >> threshold) ||
            (words >> rest) || !table_of(table, name) || !lookup(kSpeeds, speed, level.speed) ||
            !lookup(kActions, action, level.action) || temperature < -100 || temperature > 200 ||
            period < 0 || period > 86400 || threshold < 0 || threshold > 1000) {
            error = "bad table line: " + line;
            return false;
        }
        std::vector<FAN_TABLE_LEVEL_T> &levels = tables.levels[name];
        if (!levels.empty() && static_cast<int>(levels.back().temperature) >= temperature) {
            error = "levels must rise in temperature: " + line;
            return false;
        }
        if (levels.size() >= kMaxLevels) {
            error = "too many levels: " + line;
            return false;
        }
        level.temperature = static_cast<unsigned>(temperature);
        level.periodInSec = static_cast<unsigned>(period);
        level.threshold = static_cast<unsigned>(threshold);
        level.level = static_cast<unsigned>(levels.size());
        levels.push_back(level);
    }
    if (tables.levels.empty()) {
        error = "no fan tables";
        return false;
    }
    tables.list.resize(tables.levels.size());
    tables.statuses.resize(tables.levels.size());
    std::size_t i = 0;
    for (auto &[name, levels] : tables.levels) {
        tables.list[i] = FAN_TABLE_TYPE_T{name, levels.data(), static_cast<int>(levels.size()),
                                          &gOps[name], nullptr};
        TARNFanStatusInit(&tables.statuses[i].status);
        tables.statuses[i].status.tableName = name;
        if (i > 0) {
            tables.list[i - 1].pNext = &tables.list[i];
            tables.statuses[i - 1].pNext = &tables.statuses[i];
        }
        ++i;
    }
    return true;
}

struct Trace {
    std::vector<FAN_TABLE_TYPE_NAME_T> columns;
    std::vector<std::vector<long>> samples; /* time, then one reading per column */
};

bool parse_trace(const std::vector<std::string> &lines, Trace &trace, std::string &error) {
    if (lines.empty()) {
        error = "empty trace";
        return false;
    }
    std::istringstream header(lines[0]);
    std::string word;
    if (!(header >> word) || word != "time") {
        error = "the trace header starts with \"time\"";
        return false;
    }
    while (header >> word) {
        FAN_TABLE_TYPE_NAME_T name{};
        if (!table_of(word, name)) {
            error = "unknown sensor in the trace header: " + word;
            return false;
        }
        trace.columns.push_back(name);
    }
    for (std::size_t i = 1; i < lines.size() && i <= kMaxSamples; ++i) {
        std::istringstream words(lines[i]);
        std::vector<long> values;
        for (long value; words >> value;) {
            values.push_back(value);
        }
        bool rising =
            trace.samples.empty() || values.empty() || values[0] >= trace.samples.back()[0];
        if (!words.eof() || values.size() != trace.columns.size() + 1 || !rising || values[0] < 0) {
            error = "bad trace line: " + lines[i];
            return false;
        }
        trace.samples.push_back(std::move(values));
    }
    return true;
}

} // namespace

int fan_command(const Args &args) {
    if (args.size() != 2) {
        return fail("fan needs a tables file and a trace file");
    }
    std::vector<std::string> tableLines, traceLines;
    if (!read_lines(args[0], tableLines) || !read_lines(args[1], traceLines)) {
        return fail("cannot read the tables or the trace");
    }
    Tables tables;
    Trace trace;
    std::string error;
    if (!parse_tables(tableLines, tables, error) || !parse_trace(traceLines, trace, error)) {
        return fail(error);
    }
    FAN_CONFIG_HANDLE handle{};
    handle.pCurrFanList = tables.statuses.data();
    long clock = trace.samples.empty() ? 0 : trace.samples[0][0];
    for (const std::vector<long> &sample : trace.samples) {
        /* Move the last readings back by the trace's elapsed time. */
        for (VEXAD_FAN_STATUS_LIST &entry : tables.statuses) {
            entry.status.timeLastUpdate -= static_cast<time_t>(sample[0] - clock);
        }
        clock = sample[0];
        gTraced.fill(false);
        std::printf("time=%ld", sample[0]);
        for (std::size_t c = 0; c < trace.columns.size(); ++c) {
            gSample[trace.columns[c]] = static_cast<int>(sample[c + 1]);
            gTraced[trace.columns[c]] = true;
            std::printf(" %s=%ld", TARNFanTableNameGet(trace.columns[c]), sample[c + 1]);
        }
        BOOL debugOn = FALSE;
        TARNFanTemperatureUpdate(&handle, tables.list.data(), &debugOn);
        VEXAD_FAN_STATUS merged;
        BOOL command = TARNFanTableLookUp(&handle, tables.list.data(), &merged);
        for (const VEXAD_FAN_STATUS_LIST &entry : tables.statuses) {
            std::printf(" %s_level=%d %s_pending=%u", TARNFanTableNameGet(entry.status.tableName),
                        entry.status.iLevel, TARNFanTableNameGet(entry.status.tableName),
                        entry.status.uiCurrentThreshold);
        }
        std::printf(" level=%d speed=%s action=%d table=%s command=%s\n", merged.iLevel,
                    speed_name(merged.speed), merged.action, TARNFanTableNameGet(merged.tableName),
                    command ? "yes" : "no");
    }
    return 0;
}

} // namespace hwtool
