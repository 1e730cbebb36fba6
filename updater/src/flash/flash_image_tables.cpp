/*
 * Fills the run's patch tables according to the boot mode. Setup clears every table and count
 * first, then picks one case. USB boot and UBIFS root patch only the boot partition archive, and
 * USB boot also gets a two-partition name table. Otherwise the six flash entries, their device
 * names and the FIS directory device are set up, and eMMC models also get the archive entry in the
 * eMMC table.
 */
#include "flash_image_tables.h"

#include <algorithm>
#include <iterator>

#include "run_settings.h"
#include "tarnsdk/error.h"

extern "C" {
// The spare slot stays zeroed, so the array always ends in an entry with a null part, which the
// resize shift pass walks up to.
PATCHINFO gPatchInfo[UPDT_FLASH_PATCH_COUNT + 1];
int gPatchCount;
PATCHINFO gEmmcPatchInfo[2];
int gEmmcPatchCount;
const UPDT_MTD_NAME *gMtdNameTable;
const char *gszDevMtdPartition = "";
}

namespace {

constexpr PATCHINFO kBootPartitionEntry = {"hda1.tgz", "hda1.tgz", 0, 0, 0, 0, 0, 0, 0};

constexpr PATCHINFO kFlashEntries[UPDT_FLASH_PATCH_COUNT] = {
    {"RedBoot", SZ_BOOT_LOADER_IMAGE, 0, 0, 0, 0, 0, 0, 1},
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
    {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
    {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
};

constexpr UPDT_MTD_NAME kUsbBootNames[] = {
    {"RedBoot", "/dev/mtd0"},
    {"RedBoot Config", "/dev/mtd1"},
    {"", ""},
};

constexpr UPDT_MTD_NAME kFlashNames[] = {
    {"RedBoot", "/dev/mtd0"},
    {"zImage", "/dev/mtd1"},
    {"rd.gz", "/dev/mtd2"},
    {"vendor", "/dev/mtd3"},
    {"RedBoot Config", "/dev/mtd4"},
    {"FIS Directory", "/dev/mtd5"},
    {"", ""},
};

constexpr const char *kDevFisDirectory = "/dev/mtd5";

void use_boot_partition_entry() {
    gPatchInfo[0] = kBootPartitionEntry;
    gPatchCount = 1;
    TLIBC_LOG_ERR("The TarnBoot partitions exist.");
}

} // namespace

extern "C" void UPDTSetupPatchTables(void) {
    // Every slot is cleared, including the end entry, so an earlier setup leaves no stale entries
    // or counts behind.
    std::fill(std::begin(gPatchInfo), std::end(gPatchInfo), PATCHINFO{});
    std::fill(std::begin(gEmmcPatchInfo), std::end(gEmmcPatchInfo), PATCHINFO{});
    gPatchCount = 0;
    gEmmcPatchCount = 0;
    gMtdNameTable = nullptr;
    gszDevMtdPartition = "";
    if (gUsbBoot) {
        use_boot_partition_entry();
        gMtdNameTable = kUsbBootNames;
        return;
    }
    // A UBIFS root leaves gMtdNameTable null and gszDevMtdPartition empty.
    if (gUbifsRoot) {
        use_boot_partition_entry();
        return;
    }
    if (gEmmcBoot) {
        gEmmcPatchInfo[0] = kBootPartitionEntry;
        gEmmcPatchCount = 1;
        TLIBC_LOG_ERR("The Emmc exist.");
    }
    gszDevMtdPartition = kDevFisDirectory;
    // Six entries are copied into slots 0 to 5, and slot 6 stays the zeroed end entry.
    std::copy(std::begin(kFlashEntries), std::end(kFlashEntries), gPatchInfo);
    gPatchCount = UPDT_FLASH_PATCH_COUNT;
    gMtdNameTable = kFlashNames;
    TLIBC_LOG_ERR("This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
}
