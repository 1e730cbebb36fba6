/* The boot image tables of the running model: the images to patch (gPatchInfo, and
 * gEmmcPatchInfo on eMMC models), the partition name-to-device table and the device that holds
 * the FIS directory. Set up once per update run, before the boot-media stage. */
#ifndef UPDATER_FLASH_IMAGE_TABLES_H
#define UPDATER_FLASH_IMAGE_TABLES_H

#include "mtd_access.h"
#include "patch_plan.h"

/* The six flash partitions of flash-booting models. */
#define UPDT_FLASH_PATCH_COUNT 6

extern "C" {

/* Room for the flash entries and the empty entry that ends the array. */
extern PATCHINFO gPatchInfo[UPDT_FLASH_PATCH_COUNT + 1];
extern int gPatchCount;
extern PATCHINFO gEmmcPatchInfo[2];
extern int gEmmcPatchCount;
/* Pairs ended by an empty name; null while no table is set up. */
extern const UPDT_MTD_NAME *gMtdNameTable;
/* Device of the FIS directory partition; empty while no table is set up. */
extern const char *gszDevMtdPartition;

/* Chooses the tables for the model from gUsbBoot, gUbifsRoot and gEmmcBoot. */
void UPDTSetupPatchTables(void);
}

#endif
