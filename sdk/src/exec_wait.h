/* Waiting for one child of the process helpers. */
#ifndef TARNSDK_EXEC_WAIT_H
#define TARNSDK_EXEC_WAIT_H

#include <sys/types.h>

namespace tarnsdk {

/* waitpid() for one child, repeated when a signal handler interrupts it: the child's id, 0
 * (with WNOHANG) while it runs, or -1 with errno set. */
pid_t wait_child(pid_t pid, int *pStatus, int options = 0) noexcept;

/* Exit status of an ended child; -1 when a signal ended it. */
int child_exit_status(int status) noexcept;

} // namespace tarnsdk

#endif
