/* The options of "tarnsched create" and "tarnsched edit", applied to a task record. */
#ifndef TARNSCHED_TOOL_OPTIONS_H
#define TARNSCHED_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "tarnsched.h"

namespace tarnschedtool {

/* Applies every option to the task; on a bad option or value: false with the message for the
 * user in error. */
bool apply_options(const std::vector<std::string> &args, TARN_SCHED_TASK &task, std::string &error);

/* A task id given on the command line: a positive decimal number. */
bool parse_task_id(const std::string &text, long &id);

extern const char *const kOptionsHelp;

} // namespace tarnschedtool

#endif
