/* Writing the flash patch plan: the backup of every partition of the FIS directory into
 * "b@ckup" in the updater directory, the erase-write-verify of each partition the plan marks,
 * and the rollback that puts the marked partitions back with their old geometry and directory
 * entries. */
#ifndef UPDATER_FLASH_PATCH_H
#define UPDATER_FLASH_PATCH_H

#include <cstdint>
#include <string>

#include "mtd_access.h"

#define SZ_FLASH_BACKUP_DIR "b@ckup"
/* Erase-write-verify rounds per partition. */
#define UPDT_FLASH_ATTEMPTS 3

extern "C" {
/* Saves every partition of the directory to "b@ckup/mtd_<name>". 0 or -1. */
int UPDTBackupOldPartition(const TARN_FIS_ENTRY *pEntries, int count);
/* Writes the partitions of gPatchInfo marked for update. 0 or -1. The directory arguments are
 * checked; the work follows the plan. */
int UPDTDoPatch(const TARN_FIS_ENTRY *pEntries, int count);
/* Restores the partitions of gPatchInfo marked for update from "b@ckup", with the geometry and
 * directory entries of pEntries (the directory as it was before the update). 0 or -1. */
int UPDTRollBack(const TARN_FIS_ENTRY *pEntries, int count);
}

namespace updt {

/* Progress of the apply: 60 + done * 40 / total, 60 while nothing is to be written. */
int patch_progress(int64_t done, int64_t total);

/* Path of the backup of a partition: "<updater directory>/b@ckup/mtd_<name>". */
std::string flash_backup_path(const char *szUpdaterDir, const char *szName);

/* The directory entry update record for a partition (name cut to 15 characters). */
TARN_FIS_ENTRY_UPDATE fis_entry_update(const char *szName, uint32_t ulFlashBase, uint32_t ulSize,
                                       uint32_t ulDataLength);

} // namespace updt

#endif
