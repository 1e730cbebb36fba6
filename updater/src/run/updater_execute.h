/* Runs one outside command for the updater and the migration steps and reduces its outcome to
 * success or failure. The child reads from /dev/null and shares the updater's output. */
#ifndef UPDATER_UPDATER_EXECUTE_H
#define UPDATER_UPDATER_EXECUTE_H

extern "C" {
/* Runs a fixed command line through "/bin/sh -c" and waits for it. Only for command lines
 * written into the program: a word from outside belongs in UPDTExecuteArgv.
 * 0 when the command exited with status 0; -1 otherwise (also for a null command). */
int UPDTExecute(const char *szCommand);
/* Runs the program at argv[0] with the words of argv (null-terminated) as its arguments,
 * without a shell, and waits for it. 0 when it exited with status 0; -1 otherwise. */
int UPDTExecuteArgv(const char *const argv[]);
}

#endif
