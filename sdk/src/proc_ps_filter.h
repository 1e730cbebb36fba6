/* Line rules of the process listings read by TLIBCPs and TLIBCProcPsGrep. Each listing line
 * starts with the process id. */
#ifndef TARNSDK_PROC_PS_FILTER_H
#define TARNSDK_PROC_PS_FILTER_H

#include <string_view>

namespace tarnsdk {

/* TLIBCPs: the line contains the name and is not a search for it ("grep <name>" or
 * "grep '<name>'"). */
bool ps_line_counts(std::string_view line, std::string_view name);

/* The process id at the start of a listing line (leading blanks skipped); 0 when there is
 * none. */
int ps_line_pid(std::string_view line);

/* TLIBCProcPsGrep: the line contains the name and no "grep" at all. */
bool ps_grep_line_selected(std::string_view line, std::string_view name);

/* TLIBCProcPsGrep's answer for the first selected line: only its first 1023 bytes are read. */
bool ps_grep_line_has_name(std::string_view line, std::string_view name);

} // namespace tarnsdk

#endif
