/* Running a task's command through the shell, as the task's owner. */
#ifndef TARNSCHED_COMMAND_RUN_H
#define TARNSCHED_COMMAND_RUN_H

#include <sys/types.h>

namespace tarnsched {

/* Runs "/bin/sh -c command" with the owner's user and groups (root keeps root), standard
 * streams on "/dev/null", and waits. Fills the status code (TARN_SCHED_RUN_STATUS) and the
 * comment (exit status or signal number). An owner without an account is not started. */
void run_shell_command(const char *szCommand, uid_t owner, int *pStatusCode, char *szComment,
                       int cbComment);

/* Checks the run operation's arguments and clears the comment: false (code 0x0D00) when one
 * is missing. */
bool run_arguments_valid(const void *pTask, const int *pStatusCode, char *szComment, int cbComment);

} // namespace tarnsched

#endif
