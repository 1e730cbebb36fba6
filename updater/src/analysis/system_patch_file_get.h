/* Names of the system image files that a later System Migration needs. */
#ifndef UPDATER_SYSTEM_PATCH_FILE_GET_H
#define UPDATER_SYSTEM_PATCH_FILE_GET_H

#include <cstddef>

#define UPDT_PATCH_NAME_SLOT 64

extern "C" {
/* Fills 64-byte name slots in order, as many as the buffer holds; returns the number of names,
 * or -1 when not even one slot fits. */
int UPDTSystemPatchFileGet(char *pSlots, size_t cbSlots);
}

#endif
