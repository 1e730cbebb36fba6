/* Runs a program to completion with its output captured: used to list the BusyBox applets and
   by the test harness to drive tarnsim and the host tools. */
#ifndef TARNSIM_PROCESS_RUN_H
#define TARNSIM_PROCESS_RUN_H

#include <string>
#include <vector>

namespace tarnsim {

struct ProcessResult {
    int status; /* exit status, or 128 + signal number when it died from a signal */
    std::string out;
    std::string err;
};

/* Runs argv (argv[0] searched in PATH) with standard input from /dev/null and standard output
   and error captured. Throws SimError when it cannot be started. */
ProcessResult run_process(const std::vector<std::string> &argv);

/* NULL-terminated pointers to the strings, for the exec family (which does not modify them). */
std::vector<char *> argv_pointers(const std::vector<std::string> &strings);

/* Exit status of a wait status: the exit code, or 128 + signal number. */
int exit_code_of(int waitStatus);

} // namespace tarnsim

#endif
