/* FIS directories and patch plans for the flash tests, written as tables. */
#ifndef UPDATER_TESTS_UNIT_FLASH_FIS_BUILDER_H
#define UPDATER_TESTS_UNIT_FLASH_FIS_BUILDER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flash_image_tables.h"
#include "mtd_access.h"

namespace tarntest {

constexpr uint32_t kEraseBlock = 0x20000;

struct FisRow {
    const char *name;
    uint32_t base;
    uint32_t size;
    uint32_t datalen;
};

inline TARN_FIS_ENTRY fis_entry(const FisRow &row) {
    TARN_FIS_ENTRY entry;
    memset(&entry, 0, sizeof(entry));
    memcpy(entry.szName, row.name, strnlen(row.name, TARN_FIS_NAME_LEN));
    entry.ulFlashBase = row.base;
    entry.ulSize = row.size;
    entry.ulDataLength = row.datalen;
    return entry;
}

inline std::vector<TARN_FIS_ENTRY> fis_directory(const std::vector<FisRow> &rows) {
    std::vector<TARN_FIS_ENTRY> entries;
    for (const FisRow &row : rows) {
        entries.push_back(fis_entry(row));
    }
    return entries;
}

/* The directory bytes as stored in flash, with the erased entry that ends it. */
inline std::string fis_image(const std::vector<TARN_FIS_ENTRY> &entries, bool terminated = true) {
    std::string bytes(reinterpret_cast<const char *>(entries.data()),
                      entries.size() * sizeof(TARN_FIS_ENTRY));
    if (terminated) {
        bytes.append(sizeof(TARN_FIS_ENTRY), '\xFF');
    }
    return bytes;
}

/* The six partitions of a flash model with 128 KiB erase blocks: RedBoot 2 blocks (1.5 used),
 * zImage 16 (15.5 used), rd.gz 32 (24 used), then one block each for vendor, RedBoot Config
 * and the FIS directory. */
inline std::vector<FisRow> standard_layout() {
    return {
        {"RedBoot", 0x000000, 0x040000, 0x030000},
        {"zImage", 0x040000, 0x200000, 0x1F0000},
        {"rd.gz", 0x240000, 0x400000, 0x300000},
        {"vendor", 0x640000, 0x020000, 0x001000},
        {"RedBoot Config", 0x660000, 0x020000, 0x001000},
        {"FIS Directory", 0x680000, 0x020000, 0x000600},
    };
}

/* The flash model of the device tests: the standard layout at 1/32 of its size (4 KiB erase
 * blocks), so that whole partitions are written and read back quickly. m() scales a size. */
constexpr uint32_t kModelScale = 32;
constexpr uint32_t kModelEraseBlock = kEraseBlock / kModelScale;
constexpr uint32_t m(uint32_t cb) {
    return cb / kModelScale;
}

inline std::vector<FisRow> model_layout() {
    std::vector<FisRow> rows = standard_layout();
    for (FisRow &row : rows) {
        row = {row.name, m(row.base), m(row.size), m(row.datalen)};
    }
    return rows;
}

/* The flash entries of gPatchInfo as the table set-up leaves them (all else 0). */
inline std::vector<PATCHINFO> flash_plan_entries() {
    return {
        {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
        {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
        {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
        {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
        {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
        {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
    };
}

} // namespace tarntest

#endif
