/* Subcommands of tarnhwctl: each takes the words after its name and returns the exit status. */
#ifndef HWCTRL_TOOL_COMMANDS_H
#define HWCTRL_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace hwtool {

using Args = std::vector<std::string>;

int adt_command(const Args &args);
int fan_command(const Args &args);
int flags_command(const Args &args);
int hibernation_command(const Args &args);
int idle3_command(const Args &args);
int diskconfig_command(const Args &args);

/* Prints "tarnhwctl: <text>" on standard error and returns 1. */
int fail(const std::string &text);

} // namespace hwtool

#endif
