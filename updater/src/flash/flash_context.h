/* Everything the flash steps (backup, apply, resize, rollback) work on, in one record that the
 * caller fills: the steps read no process-wide state. The C-linkage entry points build it from
 * the run's tables and settings. */
#ifndef UPDATER_FLASH_CONTEXT_H
#define UPDATER_FLASH_CONTEXT_H

#include <cstdint>

#include "mtd_access.h"
#include "patch_plan.h"

namespace updt {

struct FlashContext {
    const TARN_FIS_ENTRY *pDirectory; /* the FIS directory as it was before the update */
    int cDirectory;
    PATCHINFO *pPlan; /* cPlan entries, followed by an entry whose part is null */
    int cPlan;
    const UPDT_MTD_NAME *pNames; /* partition name to device, ended by an empty name */
    const char *szFisDevice;     /* device of the FIS directory partition */
    const char *szUpdaterDir;
    uint32_t eraseBlock;
};

/* The context of this run: gPatchInfo, gMtdNameTable, gszDevMtdPartition, gszUpdaterPath and
 * gEraseBlockSize, with the directory given. */
FlashContext run_flash_context(const TARN_FIS_ENTRY *pDirectory, int cDirectory);

/* The device of a partition name (ignoring letter case) in the table, or null (logged). */
const char *device_by_name(const UPDT_MTD_NAME *pNames, const char *szName);

/* The steps behind UPDTBackupOldPartition, UPDTDoPatch and UPDTRollBack. 0 or -1. */
int back_up_partitions(const FlashContext &context);
int apply_plan(const FlashContext &context);
int roll_back_plan(const FlashContext &context);

} // namespace updt

#endif
