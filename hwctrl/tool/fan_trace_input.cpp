/*
 * Parses the fan command's two text inputs into checked structures and names speeds for its
 * output. meaningful_lines drops blank and comment lines; parse_tables then turns each remaining
 * line into a level appended to its table's vector, and parse_trace reads the header's sensor
 * columns and then one numeric sample per line. Both stop at the first bad line and leave the
 * reason in `error`; whatever they had already filled in stays in their outputs. Words are matched
 * against fixed name tables, and table names against TARNFanTableNameGet, so the files use the
 * library's own table names.
 */
#include "fan_trace_input.h"

#include <sstream>
#include <string_view>

namespace hwtool {

namespace {

// Maps speed words both ways: parse_tables looks words up here and speed_name looks values up
// here.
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
// The only tables a file may name, matched by the library's name for each.
constexpr FAN_TABLE_TYPE_NAME_T kTableNames[] = {FAN_TABLE_THERMAL, FAN_TABLE_DISKTMP,
                                                 FAN_TABLE_CPUTMP, FAN_TABLE_EUNIT_DISKTMP};
// At most 64 levels per table, so a 65th line for the same table is rejected.
constexpr std::size_t kMaxLevels = 64;
// Caps a trace at 100000 sample lines after the header.
constexpr std::size_t kMaxSamples = 100000;
// A trace covers at most ten years, which keeps its times within a 32-bit long.
constexpr long kMaxTraceSeconds = 10L * 365 * 86400;

// Linear, exact and case-sensitive match; `out` is left unchanged when no name matches.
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

} // namespace

std::vector<std::string> meaningful_lines(std::istream &in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // A line is kept if it holds any character other than space, tab or CR and does not start
        // with '#' in its first column, so an indented "  # note" is kept and then fails parsing.
        if (line.find_first_not_of(" \t\r") != std::string::npos && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

const char *speed_name(FAN_SPEED speed) {
    for (const auto &[name, value] : kSpeeds) {
        if (value == speed) {
            // name.data() ends in NUL because every name is a string literal.
            return name.data();
        }
    }
    return "unknown";
}

bool parse_tables(const std::vector<std::string> &lines, LevelTables &tables, std::string &error) {
    for (const std::string &line : lines) {
        std::istringstream words(line);
        std::string table, speed, action, rest;
        FAN_TABLE_LEVEL_T level{};
        FAN_TABLE_TYPE_NAME_T name{};
        long temperature = 0, period = 0, threshold = 0;
        // Needs exactly six words: "thermal 45 low none 60 3" parses, while a seventh word is
        // caught by reading `rest`. A non-numeric temperature, period or threshold fails the
        // extraction, and each number must fall in its range (temperature -100..200, period
        // 0..86400, threshold 0..1000).
        if (!(words >> table >> temperature >> speed >> action >> period >> threshold) ||
            (words >> rest) || !table_of(table, name) || !lookup(kSpeeds, speed, level.speed) ||
            !lookup(kActions, action, level.action) || temperature < -100 || temperature > 200 ||
            period < 0 || period > 86400 || threshold < 0 || threshold > 1000) {
            error = "bad table line: " + line;
            return false;
        }
        std::vector<FAN_TABLE_LEVEL_T> &levels = tables[name];
        // Temperatures must rise strictly within a table: 45 followed by 45 is rejected. Casting
        // back to int recovers negative values stored in the unsigned field, so -10 followed by 5
        // compares as rising.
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
        // The level number is the level's position in its table, counting from 0.
        level.level = static_cast<unsigned>(levels.size());
        levels.push_back(level);
    }
    // A file with no meaningful lines leaves the map empty and is an error.
    if (tables.empty()) {
        error = "no fan tables";
        return false;
    }
    return true;
}

bool parse_trace(const std::vector<std::string> &lines, Trace &trace, std::string &error) {
    if (lines.empty()) {
        error = "empty trace";
        return false;
    }
    std::istringstream header(lines[0]);
    std::string word;
    // The header's first word must be exactly "time"; every further word names one sensor column.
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
    // lines holds at least the header here, so size() - 1 cannot wrap.
    if (lines.size() - 1 > kMaxSamples) {
        error = "too many samples";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::vector<long> values;
        // Reads whole numbers until extraction fails, either at the end of the line or at a
        // non-numeric word.
        for (long value; words >> value;) {
            values.push_back(value);
        }
        // A sample needs exactly one reading per column after its time; the time lies within
        // 0..kMaxTraceSeconds and never falls below the previous sample's, though equal times are
        // allowed.
        bool inRange = values.size() == trace.columns.size() + 1 && values[0] >= 0 &&
                       values[0] <= kMaxTraceSeconds &&
                       (trace.samples.empty() || values[0] >= trace.samples.back()[0]);
        for (std::size_t v = 1; inRange && v < values.size(); ++v) {
            inRange = values[v] >= -100 && values[v] <= 200;
        }
        // eof() tells a clean end from a stop at bad text: "10 40x" reads 10 and 40, then stops at
        // "x" before the end and is rejected.
        if (!words.eof() || !inRange) {
            error = "bad trace line: " + lines[i];
            return false;
        }
        trace.samples.push_back(std::move(values));
    }
    return true;
}

} // namespace hwtool
