/* The UBIFS variant of the boot partition images ("ubi0:patch" mounted on "/tmp/bootmnt"): the
 * images whose parts have a raw flash partition are also written there and read back with the
 * flash tools. Works on gPatchInfo. */
#ifndef UPDATER_UBIFS_PATCH_H
#define UPDATER_UBIFS_PATCH_H

extern "C" {
/* Erases the whole device with the flash eraser. 0 or -1. */
int UPDTFlashErase(const char *szDevice);
/* Writes the file to the device with the flash writer. 0 or -1. */
int UPDTFlashWrite(const char *szDevice, const char *szFile);
/* The install: lines, raw partitions, files, new list. 0 or -1. */
int TARNUbifsVolumeInstallPatch(void);
/* The list of "/tmp/bootmnt" and the raw partitions read back against the images. 0 or -1. */
int TARNUbifsVolumeVerifyPatch(void);
/* Puts back the saved files and raw partitions of the marked entries. 0 or -1. */
int TARNUbifsVolumeRestorePatch(void);
}

#endif
