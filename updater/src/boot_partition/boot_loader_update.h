/* The boot loader of boot-partition models stays in the raw flash partition "RedBoot"; after the
 * boot partition is verified it is rewritten with the package's "RedBoot.msys", saved first and
 * put back when the new one cannot be written. */
#ifndef UPDATER_BOOT_LOADER_UPDATE_H
#define UPDATER_BOOT_LOADER_UPDATE_H

extern "C" {
/* 0 when the boot loader was updated, skipped or put back after a failed update (always in a
 * group update); -1 when it could not be saved or put back. */
int UpdateUBootWithTarnbootPresent(void);
}

#endif
