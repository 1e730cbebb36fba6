/* The input files of the fan command.
 *
 * Tables file, one level per line in rising temperature:  TABLE TEMPERATURE SPEED ACTION PERIOD
 * THRESHOLD (table: thermal, disk, cpu, eunit_disk; speed: stop .. full; action: none, alert,
 * shutdown). Trace file: a header "time SENSOR..." naming the tables read, then one line of
 * whole numbers per sample (time in seconds, not going back). "#" starts a comment line. */
#ifndef HWCTRL_TOOL_FAN_TRACE_INPUT_H
#define HWCTRL_TOOL_FAN_TRACE_INPUT_H

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "hwctrl/fan.h"

namespace hwtool {

using LevelTables = std::map<FAN_TABLE_TYPE_NAME_T, std::vector<FAN_TABLE_LEVEL_T>>;

struct Trace {
    std::vector<FAN_TABLE_TYPE_NAME_T> columns;
    std::vector<std::vector<long>> samples; /* time, then one reading per column */
};

/* The lines of a file without comments and blank lines. */
std::vector<std::string> meaningful_lines(std::istream &in);
/* False with a reason in `error` for a bad line. */
bool parse_tables(const std::vector<std::string> &lines, LevelTables &tables, std::string &error);
bool parse_trace(const std::vector<std::string> &lines, Trace &trace, std::string &error);
/* Name of a speed as the tables file writes it; "unknown" for others. */
const char *speed_name(FAN_SPEED speed);

} // namespace hwtool

#endif
