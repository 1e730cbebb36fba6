/* The name under which the appliance's process 1 shows in process lists. */
#ifndef TARNSIM_PROCESS_TITLE_H
#define TARNSIM_PROCESS_TITLE_H

#include <span>
#include <string_view>

namespace tarnsim {

/* Rewrites the process's argument area in place (the program must have copied its arguments
   before) so /proc/<pid>/cmdline reads the title, and sets its command name to it too.
   tarnsim's own command line names the command it runs, and a process list searched for that
   name must not count process 1. */
void set_process_title(std::span<char *> argv, std::string_view title);

} // namespace tarnsim

#endif
