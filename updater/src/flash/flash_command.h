/* Runs one outside tool of the flash routines by argument vector (no shell) and hands back its
 * exit status and, when asked, what it wrote to its standard output. */
#ifndef UPDATER_FLASH_COMMAND_H
#define UPDATER_FLASH_COMMAND_H

#include <string>

namespace updt {

/* Exit status of the tool kFlashCommandNotRun when it could not be started or did not exit. */
constexpr int kFlashCommandNotRun = -1;

/* Runs argv[0] with the null-terminated argv, standard input on "/dev/null", standard error
 * shared. With pOutput, the first 4096 bytes of its standard output are stored there (the rest
 * is read and dropped); without, the output is shared too. Its exit status or
 * kFlashCommandNotRun. */
int run_flash_command(const char *const argv[], std::string *pOutput);

/* Runs argv[0] like run_flash_command with its standard output written to the file szOutput
 * (opened as a file of ours, see open_own_file; appended to with fAppend, else emptied first).
 * Its exit status, or kFlashCommandNotRun, also when the file cannot be opened or is refused. */
int run_command_to_file(const char *const argv[], const char *szOutput, bool fAppend);

} // namespace updt

#endif
