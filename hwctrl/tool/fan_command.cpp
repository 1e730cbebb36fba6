/* fan: runs the fan tables of a file over a temperature trace on a virtual clock and prints the
 * merged fan command after each sample. */
#include <array>
#include <cstdio>
#include <fstream>

#include "commands.h"
#include "fan_trace_input.h"
#include "hwctrl/fan.h"

namespace hwtool {

namespace {

/* The trace's current sample, read by every table's sensor. */
std::array<int, FAN_TABLE_TYPE_MAX> gSample{};
// Marks which tables have a column in the trace; cleared and set again for every sample.
std::array<bool, FAN_TABLE_TYPE_MAX> gTraced{};

// Debug hook shared by every table: it always reports debugging off.
BOOL no_debug(int *, FAN_CONFIG_HANDLE *) {
    return FALSE;
}

// One sensor per table index N, so a plain function pointer in the ops record still knows which
// slot of gSample to read. A table without a trace column gets gSample[N], which is never set for
// it and stays 0, and reports GET_TEMP_FAIL.
template <int N> GET_TEMP_RET_T traced(int *temperature, FAN_CONFIG_HANDLE *) {
    *temperature = gSample[N];
    return gTraced[N] ? GET_TEMP_THERMAL : GET_TEMP_FAIL;
}

// Ops record for table index n: the name from the index, the no-op debug hook, the traced sensor,
// the library's level lookup, and null as the last member.
constexpr FAN_TABLE_OPS_T ops_of(int n, GET_TEMP_RET_T (*sensor)(int *, FAN_CONFIG_HANDLE *)) {
    return FAN_TABLE_OPS_T{static_cast<FAN_TABLE_TYPE_NAME_T>(n), no_debug, sensor,
                           TARNFanTableLevelGet, nullptr};
}

// Entries for indexes 0 to 4; TableList takes &gOps[name], so every table name parsed must fall
// within this array.
FAN_TABLE_OPS_T gOps[FAN_TABLE_TYPE_MAX] = {ops_of(0, traced<0>), ops_of(1, traced<1>),
                                            ops_of(2, traced<2>), ops_of(3, traced<3>),
                                            ops_of(4, traced<4>)};

/* The tables linked in name order, with their statuses in step, starting without a level. */
struct TableList {
    // Both vectors are sized once in the constructor and never resized, so the pNext pointers into
    // them stay valid while the list lives.
    std::vector<FAN_TABLE_TYPE_T> tables;
    std::vector<VEXAD_FAN_STATUS_LIST> statuses;

    // Iterates the std::map, so the tables are linked in ascending name order and status i belongs
    // to table i; the last element of each chain keeps a null pNext.
    explicit TableList(LevelTables &levels) : tables(levels.size()), statuses(levels.size()) {
        std::size_t i = 0;
        for (auto &[name, table] : levels) {
            // The levels pointer aims into the LevelTables vectors, so `levels` must outlive this
            // list.
            tables[i] = FAN_TABLE_TYPE_T{name, table.data(), static_cast<int>(table.size()),
                                         &gOps[name], nullptr};
            TARNFanStatusInit(&statuses[i].status);
            statuses[i].status.tableName = name;
            if (i > 0) {
                tables[i - 1].pNext = &tables[i];
                statuses[i - 1].pNext = &statuses[i];
            }
            ++i;
        }
    }
};

// False only when the file cannot be opened; an empty file gives an empty line list.
bool read_lines(const std::string &path, std::vector<std::string> &lines) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    lines = meaningful_lines(in);
    return true;
}

// Prints the sample's time and readings, then each table's own level and pending threshold, then
// the merged result of the look-up.
void print_sample(const Trace &trace, const std::vector<long> &sample, const TableList &list,
                  const VEXAD_FAN_STATUS &merged, BOOL command) {
    std::printf("time=%ld", sample[0]);
    for (std::size_t c = 0; c < trace.columns.size(); ++c) {
        std::printf(" %s=%ld", TARNFanTableNameGet(trace.columns[c]), sample[c + 1]);
    }
    for (const VEXAD_FAN_STATUS_LIST &entry : list.statuses) {
        const char *name = TARNFanTableNameGet(entry.status.tableName);
        std::printf(" %s_level=%d %s_pending=%u", name, entry.status.iLevel, name,
                    entry.status.uiCurrentThreshold);
    }
    std::printf(" level=%d speed=%s action=%d table=%s command=%s\n", merged.iLevel,
                speed_name(merged.speed), merged.action, TARNFanTableNameGet(merged.tableName),
                command ? "yes" : "no");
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
    LevelTables levels;
    Trace trace;
    std::string error;
    if (!parse_tables(tableLines, levels, error) || !parse_trace(traceLines, trace, error)) {
        return fail(error);
    }
    TableList list(levels);
    FAN_CONFIG_HANDLE handle{};
    handle.pCurrFanList = list.statuses.data();
    // The clock starts at the first sample's time, so the first sample shifts nothing.
    long clock = trace.samples.empty() ? 0 : trace.samples[0][0];
    for (const std::vector<long> &sample : trace.samples) {
        /* The trace's clock: the last readings move back by the time elapsed in the trace. */
        for (VEXAD_FAN_STATUS_LIST &entry : list.statuses) {
            // Example: samples at 0 and 30 seconds; at the second one each timeLastUpdate moves
            // back by 30, so it lies 30 seconds further in the past.
            entry.status.timeLastUpdate -= static_cast<time_t>(sample[0] - clock);
        }
        clock = sample[0];
        // The column set is the same for every sample, but resetting first keeps the flags tied to
        // this sample alone.
        gTraced.fill(false);
        for (std::size_t c = 0; c < trace.columns.size(); ++c) {
            gSample[trace.columns[c]] = static_cast<int>(sample[c + 1]);
            gTraced[trace.columns[c]] = true;
        }
        BOOL debugOn = FALSE;
        // Temperatures are read into the statuses first; the look-up below merges those statuses
        // into one fan command.
        TARNFanTemperatureUpdate(&handle, list.tables.data(), &debugOn);
        VEXAD_FAN_STATUS merged;
        BOOL command = TARNFanTableLookUp(&handle, list.tables.data(), &merged);
        print_sample(trace, sample, list, merged, command);
    }
    return 0;
}

} // namespace hwtool
