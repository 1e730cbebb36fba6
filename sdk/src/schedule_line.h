/* The crontab line of a TARNSCHEDULE: validation, formatting and parsing, without any file. */
#ifndef TARNSDK_SCHEDULE_LINE_H
#define TARNSDK_SCHEDULE_LINE_H

#include <string>

#include "tarnsdk/schedule.h"

namespace tarnsdk {

/* True when the record may be written (weekday bits, hours, interval and minute in range). */
bool schedule_is_valid(const TARNSCHEDULE &schedule);
/* The line "%d\t%s\t*\t*\t%s\troot\t%s" of a valid record, without its line end. */
std::string schedule_format_line(const TARNSCHEDULE &schedule);
/* Fills the record from a crontab line (the command gets the first word of the command part):
 * true, or false with the problem logged. */
bool schedule_parse_line(const char *szLine, TARNSCHEDULE &schedule);

} // namespace tarnsdk

#endif
