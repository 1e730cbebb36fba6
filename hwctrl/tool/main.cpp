/* tarnhwctl: the hardware control routines for people at a shell. */
#include <cstdio>
#include <string_view>

#include "commands.h"

namespace {

// `name` is matched against the first argument; `usage` is one line of the help text.
struct Command {
    std::string_view name;
    int (*run)(const hwtool::Args &);
    const char *usage;
};

// Searched in this order, and the same order is used for the help lines.
constexpr Command kCommands[] = {
    {"adt", hwtool::adt_command, "adt DESCRIPTION.xml           print the fan controller setup"},
    {"fan", hwtool::fan_command, "fan TABLES TRACE              level and fan command per sample"},
    {"flags", hwtool::flags_command,
     "flags list | get NAME | set NAME VALUE | reset [--keep]   manufacturing test flags"},
    {"hibernation", hwtool::hibernation_command,
     "hibernation                   ask the status daemon whether the disks sleep"},
    {"idle3", hwtool::idle3_command, "idle3 get DEVICE | set DEVICE VALUE   drive idle timer"},
    {"diskconfig", hwtool::diskconfig_command,
     "diskconfig                    apply the model's disk rules to every disk"},
};

// Exit status 2 marks a usage error, apart from the 1 that fail() returns.
int usage() {
    std::fputs("usage: tarnhwctl COMMAND ...\n", stderr);
    for (const Command &command : kCommands) {
        std::fprintf(stderr, "  %s\n", command.usage);
    }
    return 2;
}

} // namespace

namespace hwtool {

// Shared by every subcommand so that all error messages carry the same prefix.
int fail(const std::string &text) {
    std::fprintf(stderr, "tarnhwctl: %s\n", text.c_str());
    return 1;
}

} // namespace hwtool

int main(int argc, char **argv) {
    if (argc < 2) {
        return usage();
    }
    for (const Command &command : kCommands) {
        if (command.name == argv[1]) {
            // The subcommand gets only the words after its name, argv[2] to argv[argc - 1],
            // possibly none.
            return command.run(hwtool::Args(argv + 2, argv + argc));
        }
    }
    // An unknown command name also gets the help text.
    return usage();
}
