/* The three working modes of the updater; each returns the program's exit status. */
#ifndef UPDATER_MODES_H
#define UPDATER_MODES_H

#include "command_line.h"

/* Applies the package of the updater directory (the directory of szProgram). */
int UPDTRunUpdateMode(const char *szProgram, const UpdtOptions &options);
/* Decides whether the package in gszVolumePath may be installed over the system on disk. */
int UPDTRunDiskCheckMode(void);
/* Runs the settings migration for one boot event. */
int UPDTRunConfigMode(const UpdtOptions &options);

#endif
