/* Phase "P" of the update: the boot-media stage. It picks the method of the model and tells the
 * update run where to go on: to staging, to the rollback step or to the final step. */
#ifndef UPDATER_BOOT_MEDIA_H
#define UPDATER_BOOT_MEDIA_H

#include "flash_directory.h"
#include "flash_image_tables.h"

enum class UpdtBootMediaNext {
    Continue, /* staging follows; the result may already be non-zero */
    Rollback, /* something was written and failed: restore the boot media */
    Final,    /* nothing was written: straight to the end of the run */
};

struct UpdtBootMediaOutcome {
    UpdtBootMediaNext next;
    int result;
};

/* Runs the boot-media method of the model; the phase letter stays "P" on every way out. */
UpdtBootMediaOutcome UPDTBootMediaStage(int repair);

/* The raw flash method: FIS directory, plan, backup, apply. */
UpdtBootMediaOutcome UPDTFlashMethod(void);
/* The USB boot device's method: boot partition images, then the boot loader. */
UpdtBootMediaOutcome UPDTUsbBootMethod(int repair);
/* The UBIFS volume's images, then the boot loader. */
UpdtBootMediaOutcome UPDTUbifsMethod(int repair);
/* The rollback of the UBIFS images: 1 when the volume cannot be mounted (the rollback step then
 * ends at once), else 0 (a failed restore is logged). */
int UPDTUbifsRestore(void);
/* The eMMC boot partition's images, followed by the raw flash method. */
UpdtBootMediaOutcome UPDTEmmcMethod(int repair);
/* The rollback of the eMMC boot images: the partition mounted around the restore. 0 or -1. */
int UPDTEmmcRestore(void);

#endif
