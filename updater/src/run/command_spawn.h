/* Starting and waiting for the outside programs of the updater, without a shell: every command
 * of the update and migration steps, the flash tools and the decompressor go through here. */
#ifndef UPDATER_COMMAND_SPAWN_H
#define UPDATER_COMMAND_SPAWN_H

#include <optional>
#include <sys/types.h>

namespace updt {

/* Starts argv[0] with the null-terminated argv, standard input on "/dev/null" and, when stdoutFd
 * is not negative, standard output on that descriptor; everything else is inherited. Its pid, or
 * -1 when it could not be started. */
pid_t spawn_command(const char *const argv[], int stdoutFd);

/* Waits for the child, through interrupting signals: its raw wait status, or none when it
 * cannot be waited for. */
std::optional<int> wait_command(pid_t pid);

} // namespace updt

#endif
