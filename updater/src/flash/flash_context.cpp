/*
 * Builds the FlashContext for this run by pairing the given FIS directory with the run's patch
 * tables and settings.
 */
#include "flash_context.h"

#include "flash_image_tables.h"
#include "run_settings.h"

namespace updt {

FlashContext run_flash_context(const TARN_FIS_ENTRY *pDirectory, int cDirectory) {
    return FlashContext{pDirectory,    cDirectory,         gPatchInfo,     gPatchCount,
                        gMtdNameTable, gszDevMtdPartition, gszUpdaterPath, gEraseBlockSize};
}

} // namespace updt
