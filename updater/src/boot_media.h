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

#endif
