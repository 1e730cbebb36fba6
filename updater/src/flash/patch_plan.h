/* The flash patch plan: for each partition of gPatchInfo whether it is rewritten, where it lies,
 * how many erase blocks its image needs and how many it has to spare; and the resize step that
 * lends spare blocks to a partition whose new image does not fit. Built before anything is
 * erased, so that a package that cannot be written fails with nothing changed. */
#ifndef UPDATER_PATCH_PLAN_H
#define UPDATER_PATCH_PLAN_H

#include <cstdint>
#include <functional>
#include <optional>

#include "mtd_access.h"

#define SZ_BOOT_LOADER_IMAGE "RedBoot.msys"

extern "C" {

/* One partition or boot image to patch. */
typedef struct {
    const char *part; /* partition name as in the FIS directory; null ends an array */
    const char *file; /* image file in the updater directory */
    uint32_t start;   /* flash address of the partition */
    int32_t datalen;  /* bytes of image data: the new file's, or the installed one's */
    uint32_t size;    /* partition size in bytes */
    int32_t balance;  /* spare erase blocks; negative when the image does not fit */
    int32_t adjust;   /* erase blocks gained (+) or given away (-) by the resize step */
    int32_t fneedupdate;
    int32_t fmandatory; /* the image must be in the package (boot-partition plan) */
} PATCHINFO;

/* Erase block size of the flash, read by UPDTInitPatchInfo. */
extern uint32_t gEraseBlockSize;

/* Fills gPatchInfo (gPatchCount entries) from the FIS directory and the package. 0 or -1. */
int UPDTInitPatchInfo(const TARN_FIS_ENTRY *pEntries, int count);
/* The resize step over an array that ends with an entry whose part is null: moves spare blocks
 * to the entries with a negative balance and shifts the partitions behind them. 0 or -1. */
int ErrUPDTAdjustPartitionSize(PATCHINFO *pEntries, int count);
/* Compares the entry's image, padded with 0xFF to the length of "/dev/mtd0", with that
 * partition: 1 when they differ, 0 when equal or the image's checksum could not be taken, -1
 * when the partition's could not be taken, the copy's exit status when the copy failed. */
int UPDTCompareImageChecksum(const PATCHINFO *pEntry);
}

namespace updt {

/* What the plan learns from the package; the updater's own probe looks at the files in the
 * updater directory and at "/dev/mtd0". */
struct ImageProbe {
    /* Size of the image file, or none when the package does not hold it. */
    std::function<std::optional<int64_t>(const char *szFile)> file_size;
    /* UPDTCompareImageChecksum of the boot loader entry. */
    std::function<int(const PATCHINFO &entry)> compare_boot_loader;
};

/* The plan over count entries of pPlan for a flash with the given erase block size:
 * UPDTInitPatchInfo once the device has told its erase block size. 0 or -1. */
int plan_patches(PATCHINFO *pPlan, int count, const TARN_FIS_ENTRY *pEntries, int cEntries,
                 uint32_t eraseBlock, const ImageProbe &probe);

} // namespace updt

#endif
