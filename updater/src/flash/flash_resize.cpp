// The resize step lends erase blocks, one at a time, from the movable partition with the most
// spare blocks to each partition whose new image does not fit, then walks the table shifting
// every partition behind a grown or shrunk one. It relies on the movable partitions lying next
// to each other in table order, which check_resize() verifies before anything is written.
#include "flash_resize.h"

#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

#include "flash_log.h"

namespace {

constexpr const char *kFixedPartitions[] = {"tarncfg", "vendor", "RedBoot Config", "FIS Directory"};

/* The boot loader keeps its partition: rewriting it only to lend a block would put the
 * appliance's start-up at risk for nothing. */
bool can_lend(const PATCHINFO &entry) {
    return !updt::is_fixed_partition(entry.part) &&
           !(entry.file != nullptr && strcasecmp(entry.file, SZ_BOOT_LOADER_IMAGE) == 0);
}

/* The entry that lends a block to entry i: the one with the most spare blocks, the earliest
 * among equals; -1 when none may lend. */
int find_lender(const PATCHINFO *pEntries, int count, int i) {
    int lender = -1;
    for (int j = 0; j < count; ++j) {
        if (j == i || !can_lend(pEntries[j])) {
            continue;
        }
        if (lender < 0 || pEntries[j].balance > pEntries[lender].balance) {
            lender = j;
        }
    }
    return lender;
}

struct Range {
    int64_t start;
    int64_t end;
};

Range range_of(uint32_t start, uint32_t size) {
    return {start, static_cast<int64_t>(start) + size};
}

bool overlaps(const Range &a, const Range &b) {
    return a.start < a.end && b.start < b.end && a.start < b.end && b.start < a.end;
}

int plan_index_of(const char *szName, const PATCHINFO *pPlan, int count) {
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(pPlan[i].part, szName) == 0) {
            return i;
        }
    }
    return -1;
}

/* Name of the first partition that the moved or resized entry i would overlap, or none. */
std::optional<std::string> overlapped_partition(const std::vector<PATCHINFO> &trial, int i,
                                                const TARN_FIS_ENTRY *pEntries, int cEntries) {
    int count = static_cast<int>(trial.size()) - 1;
    Range moved = range_of(trial[i].start, trial[i].size);
    for (int j = 0; j < count; ++j) {
        if (j != i && overlaps(moved, range_of(trial[j].start, trial[j].size))) {
            return trial[j].part;
        }
    }
    for (int k = 0; k < cEntries; ++k) {
        std::string name = updt::fis_name(pEntries[k]).sz;
        // Partitions of the plan were compared at their new places above.
        if (plan_index_of(name.c_str(), trial.data(), count) < 0 &&
            overlaps(moved, range_of(pEntries[k].ulFlashBase, pEntries[k].ulSize))) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

namespace updt {

bool is_fixed_partition(const char *szPart) {
    if (szPart == nullptr) {
        return false;
    }
    for (const char *szFixed : kFixedPartitions) {
        if (strcasecmp(szPart, szFixed) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

/* Grow pass: lends blocks until no entry has a negative balance; false when some entry finds
 * no lender with a spare block. */
bool lend_blocks(PATCHINFO *pEntries, int count) {
    for (int i = 0; i < count; ++i) {
        while (pEntries[i].balance < 0) {
            int lender = find_lender(pEntries, count, i);
            if (lender < 0 || pEntries[lender].balance < 1) {
                return false;
            }
            --pEntries[lender].balance;
            --pEntries[lender].adjust;
            ++pEntries[i].balance;
            ++pEntries[i].adjust;
        }
    }
    return true;
}

/* Shift pass over the table up to its empty entry: 0, or -1 (logged) when a partition would
 * leave the flash address range. */
int shift_partitions(PATCHINFO *pEntries, uint32_t eraseBlock) {
    int64_t shift = 0;
    for (PATCHINFO *pEntry = pEntries; pEntry->part != nullptr; ++pEntry) {
        if (is_fixed_partition(pEntry->part) || (shift == 0 && pEntry->adjust == 0)) {
            continue;
        }
        int64_t start = pEntry->start + shift * eraseBlock;
        int64_t size = pEntry->size + static_cast<int64_t>(pEntry->adjust) * eraseBlock;
        if (start < 0 || size < 0 || start + size > kFlashAddressEnd) {
            UPDT_FLASH_LOG("ErrUPDTAdjustPartitionSize",
                           "partition [%s] leaves the flash address range", pEntry->part);
            return -1;
        }
        pEntry->fneedupdate = 1;
        pEntry->start = static_cast<uint32_t>(start);
        pEntry->size = static_cast<uint32_t>(size);
        shift += pEntry->adjust;
    }
    return 0;
}

} // namespace

int adjust_partition_sizes(PATCHINFO *pEntries, int count, uint32_t eraseBlock) {
    if (!lend_blocks(pEntries, count)) {
        UPDT_FLASH_LOG("ErrUPDTAdjustPartitionSize", "negative balance");
        return -1;
    }
    return shift_partitions(pEntries, eraseBlock);
}

int check_resize(const PATCHINFO *pPlan, int count, const std::vector<bool> &hasImage,
                 const TARN_FIS_ENTRY *pEntries, int cEntries, uint32_t eraseBlock) {
    constexpr const char *kLabel = "UPDTInitPatchInfo";
    for (int i = 0; i < count; ++i) {
        if (pPlan[i].balance < 0 && is_fixed_partition(pPlan[i].part)) {
            UPDT_FLASH_LOG(kLabel, "file [%s] does not fit the fixed partition [%s]", pPlan[i].file,
                           pPlan[i].part);
            return -1;
        }
    }
    std::vector<PATCHINFO> trial(pPlan, pPlan + count);
    trial.push_back(PATCHINFO{});
    if (!lend_blocks(trial.data(), count)) {
        // Without a lender the apply's own resize step fails, after the backup and before
        // anything is written, and says so.
        return 0;
    }
    if (shift_partitions(trial.data(), eraseBlock) != 0) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (trial[i].fneedupdate && !pPlan[i].fneedupdate && !hasImage[i]) {
            UPDT_FLASH_LOG(kLabel, "partition [%s] has to move but file [%s] is not in the package",
                           pPlan[i].part, pPlan[i].file);
            return -1;
        }
        if (trial[i].start == pPlan[i].start && trial[i].size == pPlan[i].size) {
            continue;
        }
        std::optional<std::string> overlapped = overlapped_partition(trial, i, pEntries, cEntries);
        if (overlapped) {
            UPDT_FLASH_LOG(kLabel, "partition [%s] would overlap partition [%s]", pPlan[i].part,
                           overlapped->c_str());
            return -1;
        }
    }
    return 0;
}

} // namespace updt

extern "C" int ErrUPDTAdjustPartitionSize(PATCHINFO *pEntries, int count) {
    if (pEntries == nullptr) {
        UPDT_FLASH_LOG("ErrUPDTAdjustPartitionSize", "parameter error");
        return -1;
    }
    return updt::adjust_partition_sizes(pEntries, count, gEraseBlockSize);
}
