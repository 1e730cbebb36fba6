/* The image files of a boot partition mounted on "/tmp/bootmnt" (USB boot device, eMMC boot
 * partition or UBIFS volume): which files change, their backup in "tarnb@ckup" on the volume,
 * their install together with their lines of the package's checksum list, the verification
 * against the list and the restore of the saved files. */
#ifndef UPDATER_BOOT_PATCH_H
#define UPDATER_BOOT_PATCH_H

#include <string>

#include "patch_plan.h"

#define SZ_BOOT_BACKUP_DIR "tarnb@ckup"
/* The new checksum list is assembled here before it replaces the installed one. */
#define SZF_NEW_CHECKSUM_LIST "/tmp/checksum.tarn.tmp"

extern "C" {
/* Marks the entries whose image the package holds; -1 when a mandatory image is missing or a
 * file cannot be queried. */
int TARNBootInitPatch(int count, PATCHINFO *pEntries);
/* Saves the installed files of the marked entries in "tarnb@ckup" on the volume. 0 or -1. */
int TARNBootBackupImages(int count, const PATCHINFO *pEntries);
/* Copies the marked images and their checksum lines onto the boot partition. 0, -1, or the
 * result code of a version record that cannot be read. */
int TARNBootInstallPatch(int count, const PATCHINFO *pEntries, int repair);
/* Verifies the boot partition against its checksum list. 0 or -1. */
int TARNBootVerifyPatch(void);
/* Puts back the saved files of the marked entries (removing those that had none). 0 or -1. */
int TARNBootRestorePatch(int count, const PATCHINFO *pEntries);
/* Replaces the installed list's lines naming szFile with the package list's line for it. 0 or
 * -1. */
int TARNBootReplaceChecksumLine(const char *szPackageList, const char *szInstalledList,
                                const char *szFile);
}

namespace updt {

/* "<volume>/tarnb@ckup/<file>". */
std::string boot_backup_path(const char *szFile);
/* "/tmp/bootmnt/<file>". */
std::string boot_partition_path(const char *szFile);

} // namespace updt

#endif
