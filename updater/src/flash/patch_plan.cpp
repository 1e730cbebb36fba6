// The plan is computed from the FIS directory and the sizes of the package's images only; the
// device is asked for its erase block size and the package is looked at through a probe, so
// that every decision here can be checked without flash.
#include "patch_plan.h"

#include <climits>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <vector>

#include "flash_image_tables.h"
#include "flash_log.h"
#include "flash_resize.h"

extern "C" {
uint32_t gEraseBlockSize;
}

namespace {

constexpr const char *kLabel = "UPDTInitPatchInfo";
constexpr const char *kFisDirectory = "FIS Directory";
constexpr const char *kBootLoader = "RedBoot";

int64_t blocks_rounded_up(int64_t cb, uint32_t eraseBlock) {
    return (cb + eraseBlock - 1) / eraseBlock;
}

/* How often a name occurs in the directory (ignoring letter case) and where it last does. */
struct NameMatch {
    int count = 0;
    int last = -1;
};

NameMatch match_name(const char *szName, const TARN_FIS_ENTRY *pEntries, int cEntries) {
    NameMatch match;
    for (int k = 0; k < cEntries; ++k) {
        if (strcasecmp(updt::fis_name(pEntries[k]).sz, szName) == 0) {
            ++match.count;
            match.last = k;
        }
    }
    return match;
}

/* Two entries of one name leave open which of them the boot loader uses: nothing is written
 * on the strength of such a directory. */
bool is_unique(const char *szName, const NameMatch &match) {
    if (match.count > 1) {
        UPDT_FLASH_LOG(kLabel, "partition [%s] appears %d times in the FIS directory", szName,
                       match.count);
        return false;
    }
    return true;
}

/* The entry's partition lies in the 32-bit flash address range and its data length fits the
 * plan's signed length. */
bool has_valid_sizes(const TARN_FIS_ENTRY &entry) {
    if (static_cast<int64_t>(entry.ulFlashBase) + entry.ulSize > updt::kFlashAddressEnd ||
        entry.ulDataLength > INT32_MAX) {
        UPDT_FLASH_LOG(kLabel, "partition [%s] has invalid sizes in the FIS directory",
                       updt::fis_name(entry).sz);
        return false;
    }
    return true;
}

/* The span from the start of RedBoot to the end of the FIS directory, or 0. */
int64_t flash_size(const TARN_FIS_ENTRY *pEntries, int cEntries) {
    NameMatch directory = match_name(kFisDirectory, pEntries, cEntries);
    NameMatch bootLoader = match_name(kBootLoader, pEntries, cEntries);
    if (!is_unique(kFisDirectory, directory) || !is_unique(kBootLoader, bootLoader)) {
        return 0;
    }
    uint32_t ulAddrMtd7 = directory.count > 0 ? pEntries[directory.last].ulFlashBase : 0;
    uint32_t ulSizeMtd7 = directory.count > 0 ? pEntries[directory.last].ulSize : 0;
    uint32_t ulAddrMtd0 = bootLoader.count > 0 ? pEntries[bootLoader.last].ulFlashBase : 0;
    if (ulSizeMtd7 == 0 || ulAddrMtd7 <= ulAddrMtd0) {
        UPDT_FLASH_LOG(kLabel, "ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx",
                       static_cast<unsigned long>(ulAddrMtd7),
                       static_cast<unsigned long>(ulAddrMtd0),
                       static_cast<unsigned long>(ulSizeMtd7));
        UPDT_FLASH_LOG(kLabel, "flashsize == 0");
        return 0;
    }
    if (!has_valid_sizes(pEntries[directory.last])) {
        return 0;
    }
    return static_cast<int64_t>(ulAddrMtd7) + ulSizeMtd7 - ulAddrMtd0;
}

void log_exceeds_flash(int64_t totalBlocks) {
    UPDT_FLASH_LOG(kLabel, "the binary size exceeds flash size limit(total = %d)",
                   static_cast<int>(totalBlocks < INT_MAX ? totalBlocks : INT_MAX));
}

/* What the package offers for one entry: whether its image replaces the installed one, and
 * whether the package holds the image at all (an unchanged boot loader is kept but present). */
struct ImageChoice {
    bool failed = false;
    bool write = false;
    bool present = false;
    int64_t cbImage = 0;
};

ImageChoice choose_image(const PATCHINFO &entry, const updt::ImageProbe &probe) {
    ImageChoice choice;
    std::optional<int64_t> cbImage = probe.file_size(entry.file);
    if (!cbImage) {
        UPDT_FLASH_LOG(kLabel, "file [%s] not included in the patch package ", entry.file);
        return choice;
    }
    choice.present = true;
    if (strcmp(entry.file, SZ_BOOT_LOADER_IMAGE) == 0 && probe.compare_boot_loader(entry) < 1) {
        syslog(LOG_ERR, "Skipping %s due to the checksum matches", entry.file);
        return choice;
    }
    if (*cbImage == 0) {
        // Erasing the partition to write nothing would only destroy what is there.
        UPDT_FLASH_LOG(kLabel, "file [%s] is empty", entry.file);
        choice.failed = true;
        return choice;
    }
    choice.write = true;
    choice.cbImage = *cbImage;
    return choice;
}

/* Fills one entry of the plan from its directory entry. Its erase blocks to write, or -1. */
int64_t plan_entry(PATCHINFO *pEntry, const TARN_FIS_ENTRY &installed, uint32_t eraseBlock,
                   const updt::ImageProbe &probe, bool *pHasImage) {
    ImageChoice choice = choose_image(*pEntry, probe);
    if (choice.failed) {
        return -1;
    }
    if (choice.cbImage > INT32_MAX) {
        log_exceeds_flash(blocks_rounded_up(choice.cbImage, eraseBlock));
        return -1;
    }
    *pHasImage = choice.present;
    int64_t datalen = choice.write ? choice.cbImage : installed.ulDataLength;
    int64_t blocksNeeded = blocks_rounded_up(datalen, eraseBlock);
    int64_t balance = installed.ulSize / eraseBlock - blocksNeeded;
    if (balance < INT32_MIN || balance > INT32_MAX) {
        UPDT_FLASH_LOG(kLabel, "partition [%s] has invalid sizes in the FIS directory",
                       pEntry->part);
        return -1;
    }
    pEntry->datalen = static_cast<int32_t>(datalen);
    pEntry->size = installed.ulSize;
    pEntry->start = installed.ulFlashBase;
    pEntry->balance = static_cast<int32_t>(balance);
    pEntry->adjust = 0;
    pEntry->fneedupdate = choice.write ? 1 : 0;
    int64_t blocksCounted = choice.write ? blocksNeeded : 0;
    syslog(LOG_ERR,
           "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
           "nblock[%d] balance[%d] fneedupdate[%d]",
           pEntry->part, pEntry->file, pEntry->start, static_cast<int>(pEntry->size),
           static_cast<unsigned long>(pEntry->datalen), static_cast<int>(blocksCounted),
           pEntry->balance, pEntry->fneedupdate);
    return blocksCounted;
}

std::optional<int64_t> package_file_size(const char *szFile) {
    struct stat st {};
    if (stat(szFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(st.st_size);
}

} // namespace

namespace updt {

int plan_patches(PATCHINFO *pPlan, int count, const TARN_FIS_ENTRY *pEntries, int cEntries,
                 uint32_t eraseBlock, const ImageProbe &probe) {
    if (pPlan == nullptr || pEntries == nullptr || cEntries < 1) {
        UPDT_FLASH_LOG(kLabel, "parameter error ");
        return -1;
    }
    if (eraseBlock == 0) {
        UPDT_FLASH_LOG(kLabel, "gEraseBlockSize == 0");
        return -1;
    }
    int64_t flashsize = flash_size(pEntries, cEntries);
    if (flashsize == 0) {
        return -1;
    }
    syslog(LOG_ERR, "flashsize = 0x%08X, eraseblock = 0x%08X", static_cast<unsigned>(flashsize),
           eraseBlock);
    std::vector<bool> hasImage(static_cast<size_t>(count > 0 ? count : 0));
    int64_t totalBlocks = 0;
    bool needsResize = false;
    for (int n = 0; n < count; ++n) {
        PATCHINFO *pEntry = &pPlan[n];
        int idx = GetIdxByName(pEntry->part, pEntries, cEntries);
        if (idx < 0) {
            UPDT_FLASH_LOG(kLabel, "get idx of partition %d [%s] fail", n, pEntry->part);
            return -1;
        }
        if (!is_unique(pEntry->part, match_name(pEntry->part, pEntries, cEntries)) ||
            !has_valid_sizes(pEntries[idx])) {
            return -1;
        }
        bool present = false;
        int64_t blocks = plan_entry(pEntry, pEntries[idx], eraseBlock, probe, &present);
        if (blocks < 0) {
            return -1;
        }
        hasImage[static_cast<size_t>(n)] = present;
        totalBlocks += blocks;
        needsResize = needsResize || pEntry->balance < 0;
    }
    if (totalBlocks > flashsize / eraseBlock) {
        log_exceeds_flash(totalBlocks);
        return -1;
    }
    if (needsResize && check_resize(pPlan, count, hasImage, pEntries, cEntries, eraseBlock) != 0) {
        return -1;
    }
    return 0;
}

} // namespace updt

extern "C" int UPDTInitPatchInfo(const TARN_FIS_ENTRY *pEntries, int count) {
    if (pEntries == nullptr || count < 1) {
        UPDT_FLASH_LOG(kLabel, "parameter error ");
        return -1;
    }
    const char *szDevice = SzUPDTGetDeviceByName(kFisDirectory);
    mtd_info_user info{};
    if (szDevice == nullptr || TARNMTDGetDeviceInfo(szDevice, &info, sizeof(info)) != 0) {
        UPDT_FLASH_LOG(kLabel, "fail to get device info");
        return -1;
    }
    gEraseBlockSize = info.erasesize;
    if (gEraseBlockSize == 0) {
        UPDT_FLASH_LOG(kLabel, "gEraseBlockSize == 0");
        return -1;
    }
    updt::ImageProbe probe{package_file_size,
                           [](const PATCHINFO &entry) { return UPDTCompareImageChecksum(&entry); }};
    return updt::plan_patches(gPatchInfo, gPatchCount, pEntries, count, gEraseBlockSize, probe);
}
