/* The copy of the FIS directory as it was before the boot-media stage changed anything: the
 * flash method reads it, the rollback takes the old geometry from it, the final step frees it. */
#ifndef UPDATER_FLASH_DIRECTORY_H
#define UPDATER_FLASH_DIRECTORY_H

#include "mtd_access.h"

/* Reads the directory of gszDevMtdPartition into the copy and logs its entries: 0, or the
 * result code of the run (18 unreadable directory, 21 no memory). */
int UPDTFlashDirectoryRead(void);
/* The copy and its entry count; null and 0 while none was read. */
const TARN_FIS_ENTRY *UPDTFlashDirectoryGet(int *pCount);
/* Frees the copy. */
void UPDTFlashDirectoryFree(void);

#endif
