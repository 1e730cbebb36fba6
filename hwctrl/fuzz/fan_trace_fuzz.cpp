// Fan tables and temperature traces of any shape through the tool's readers: the input is
// split at the first NUL byte into a tables file and a trace file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fan_trace_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t split = input.find('\0');
    std::istringstream tablesText(input.substr(0, split));
    std::istringstream traceText(split == std::string::npos ? "" : input.substr(split + 1));
    hwtool::LevelTables tables;
    hwtool::Trace trace;
    std::string error;
    hwtool::parse_tables(hwtool::meaningful_lines(tablesText), tables, error);
    hwtool::parse_trace(hwtool::meaningful_lines(traceText), trace, error);
    return 0;
}
