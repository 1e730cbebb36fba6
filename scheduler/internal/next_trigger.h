/* The next run of a task after a given local time, as the text the task list shows. */
#ifndef TARNSCHED_NEXT_TRIGGER_H
#define TARNSCHED_NEXT_TRIGGER_H

#include <ctime>
#include <optional>
#include <string>

#include "tarnsched.h"

namespace tarnsched {

/* "%04u-%02u-%02u %02u:%02u" of the first run after the minute of now, "N/A" when the task
 * never runs again; nothing (code recorded) when the date cannot be normalised. */
std::optional<std::string> next_trigger_text(const TARN_SCHED_TASK &task, const std::tm &now);

} // namespace tarnsched

#endif
