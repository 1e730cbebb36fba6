/*
 * Keeps one process-wide copy of the FIS directory of gszDevMtdPartition. A read first frees any
 * earlier copy. It then asks TARNMTDGetPartitionInfo for the byte size with a null buffer, mallocs
 * that size and reads again into it. Only a full success replaces the stored copy and count, which
 * the getter hands out until the free call clears both.
 */
#include "flash_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "flash_image_tables.h"
#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

// free matches the malloc used by the read.
struct FreeDeleter {
    void operator()(TARN_FIS_ENTRY *p) const { free(p); }
};

std::unique_ptr<TARN_FIS_ENTRY, FreeDeleter> gDirectory;
int gDirectoryCount;

void log_directory(const TARN_FIS_ENTRY *pEntries, int count) {
    TLIBC_LOG_ERR("number of partitions = [%d]", count);
    for (int i = 0; i < count; ++i) {
        TLIBC_LOG_ERR("[%s]  0x%08lX  0x%08lX  0x%08lX\n", updt::fis_name(pEntries[i]).sz,
                      static_cast<unsigned long>(pEntries[i].ulFlashBase),
                      static_cast<unsigned long>(pEntries[i].ulSize),
                      static_cast<unsigned long>(pEntries[i].ulDataLength));
    }
}

} // namespace

int UPDTFlashDirectoryRead(void) {
    UPDTFlashDirectoryFree();
    size_t cbDirectory = 0;
    // An empty directory names no partition to patch: as unusable as an unreadable one.
    if (TARNMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &cbDirectory) < 1) {
        TLIBC_LOG_ERR("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    std::unique_ptr<TARN_FIS_ENTRY, FreeDeleter> directory(
        static_cast<TARN_FIS_ENTRY *>(malloc(cbDirectory)));
    if (!directory) {
        TLIBC_LOG_ERR("malloc fail, errno = %d, %s", errno, strerror(errno));
        return UPDT_ERR_BOOT_MEDIA;
    }
    int count =
        TARNMTDGetPartitionInfo(gszDevMtdPartition, directory.get(), cbDirectory, &cbDirectory);
    // On this failure the new buffer is freed by its unique_ptr, and the stored copy stays empty
    // because it was freed at the start.
    if (count < 1) {
        TLIBC_LOG_ERR("fail to get partition info");
        return UPDT_ERR_FIS_DIRECTORY;
    }
    log_directory(directory.get(), count);
    // The count is stored with the buffer, so the getter never pairs a new buffer with an old
    // count.
    gDirectory = std::move(directory);
    gDirectoryCount = count;
    return UPDT_OK;
}

const TARN_FIS_ENTRY *UPDTFlashDirectoryGet(int *pCount) {
    if (pCount != nullptr) {
        *pCount = gDirectoryCount;
    }
    return gDirectory.get();
}

void UPDTFlashDirectoryFree(void) {
    gDirectory.reset();
    gDirectoryCount = 0;
}
