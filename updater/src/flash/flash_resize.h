/* The resize step of the flash patch plan and the check, made while the plan is built, that it
 * can succeed without harming a partition. */
#ifndef UPDATER_FLASH_RESIZE_H
#define UPDATER_FLASH_RESIZE_H

#include <cstdint>
#include <vector>

#include "patch_plan.h"

namespace updt {

/* Partitions that are never moved or resized ("tarncfg", "vendor", "RedBoot Config",
 * "FIS Directory", ignoring letter case). */
bool is_fixed_partition(const char *szPart);

/* ErrUPDTAdjustPartitionSize with the erase block size given. */
int adjust_partition_sizes(PATCHINFO *pEntries, int count, uint32_t eraseBlock);

/* Runs the resize step on a copy of the plan and checks its outcome: no fixed partition needs
 * to grow, every partition it moves or resizes has its image in the package (hasImage, one flag
 * per plan entry), and no partition it moves or resizes overlaps another one of the directory.
 * 0, or -1 with the reason logged. A plan without a partition to lend a block passes: the
 * apply's resize step reports it. */
int check_resize(const PATCHINFO *pPlan, int count, const std::vector<bool> &hasImage,
                 const TARN_FIS_ENTRY *pEntries, int cEntries, uint32_t eraseBlock);

} // namespace updt

#endif
