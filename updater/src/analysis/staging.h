/* Phase C: the system archive, packages and index database are staged on the data volume,
 * where the next boot picks them up. */
#ifndef UPDATER_STAGING_H
#define UPDATER_STAGING_H

#include "version_check.h"

extern "C" {
/* Stages the package's bulk; 0, or 26 after removing what it had staged. */
int UPDTStage(const UPDTPatchVersion *pPatch, int decompress);
/* Keeps a copy of the system images on the root partition for a later System Migration. Only
 * logs its failures. */
void UPDTBackupSystemImages(void);
}

#endif
