/* Steps that the boot partition installs share: the package's checksum lines of a file into the
 * new list, the copy of an image onto the partition and the new list over the installed one.
 * Each logs its own failure. */
#ifndef UPDATER_BOOT_PATCH_STEPS_H
#define UPDATER_BOOT_PATCH_STEPS_H

#include "patch_plan.h"

namespace updt {

/* Appends the package list's lines that name the file (ignoring case) to the new list. */
bool collect_checksum_lines(const char *szFile);
/* Copies the image from the updater directory onto the boot partition. */
bool copy_boot_image(const char *szFile);
/* Copies the new list over the installed one; the log line names the failing command. */
bool install_new_checksum_list(const char *szFailureFormat);

/* Puts the saved copy of a boot partition file back, or removes the file when none was saved. */
bool put_back_boot_file(const char *szFile);
/* Puts the saved checksum list back when any entry was marked; false when that failed. */
bool put_back_checksum_list(int count, const PATCHINFO *pEntries);

} // namespace updt

#endif
