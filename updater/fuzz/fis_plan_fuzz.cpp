// Fuzzes the FIS directory reader and the flash patch plan built on it. Input: one byte choosing
// the erase block size, four 32-bit image sizes (all ones: not in the package), one byte for the
// boot loader comparison, then the directory as it lies in flash. Checks on a plan that passes:
// each entry sits where its directory entry says, an image to write is the package's; and when
// the resize step succeeds, every image fits its partition, every partition stays in the 32-bit
// flash range, and a partition that moved overlaps no other one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

#include "flash_directory.h"
#include "flash_resize.h"
#include "fuzz_scratch.h"
#include "patch_plan.h"

namespace {

// Number of package images in the plan; plan_table allocates one more entry, left
// value-initialized, and only the first four are passed on.
constexpr int kPlanCount = 4;
// Capacity in entries of the buffer handed to the directory reader.
constexpr int kMaxEntries = 64;
// An image size of all ones makes the probe report the image as missing from the package.
constexpr uint32_t kAbsent = 0xFFFFFFFFu;

// Header fields decoded from one fuzz input; directory points into the fuzzer's bytes and lives
// only for that call.
struct Input {
    uint32_t eraseBlock = 0;
    uint32_t imageSizes[kPlanCount] = {};
    int bootLoaderCompare = 0;
    const uint8_t *directory = nullptr;
    size_t cbDirectory = 0;
};

// The header is 22 bytes: one for the erase block, sixteen for the sizes, one for the comparison;
// anything shorter is skipped.
std::optional<Input> split_input(const uint8_t *data, size_t size) {
    constexpr size_t kHeader = 1 + 4 * kPlanCount + 1;
    if (size < kHeader) {
        return std::nullopt;
    }
    Input input;
    // Gives 4 KiB to 128 KiB; a first byte of 7 gives 1 << 13, 8192.
    input.eraseBlock = uint32_t{1} << (12 + data[0] % 6);
    for (int i = 0; i < kPlanCount; ++i) {
        // Sizes are copied in host byte order, with no alignment needed.
        memcpy(&input.imageSizes[i], data + 1 + 4 * i, 4);
    }
    // Maps the byte to -1, 0 or 1; a byte of 5 gives 2 - 1 = 1.
    input.bootLoaderCompare = data[kHeader - 1] % 3 - 1;
    input.directory = data + kHeader;
    input.cbDirectory = size - kHeader;
    return input;
}

// Pairs each partition name with the package file written to it; the boot loader's file name comes
// from SZ_BOOT_LOADER_IMAGE.
std::vector<PATCHINFO> plan_table() {
    std::vector<PATCHINFO> plan(kPlanCount + 1);
    const char *const names[kPlanCount][2] = {{"RedBoot", SZ_BOOT_LOADER_IMAGE},
                                              {"zImage", "zImage"},
                                              {"rd.gz", "rd.gz"},
                                              {"vendor", "vendor"}};
    for (int i = 0; i < kPlanCount; ++i) {
        plan[i].part = names[i][0];
        plan[i].file = names[i][1];
    }
    return plan;
}

// Finds the image slot for a file name the probe is asked about, by exact case-sensitive match; -1
// for any other file.
int plan_index_of_file(const char *szFile) {
    static const std::vector<PATCHINFO> table = plan_table();
    for (int i = 0; i < kPlanCount; ++i) {
        if (strcmp(table[i].file, szFile) == 0) {
            return i;
        }
    }
    return -1;
}

// Finds the first directory entry whose name matches case-insensitively, so with duplicate names
// the earliest wins.
const TARN_FIS_ENTRY *entry_named(const char *szName, const TARN_FIS_ENTRY *pEntries, int count) {
    for (int k = 0; k < count; ++k) {
        if (strcasecmp(updt::fis_name(pEntries[k]).sz, szName) == 0) {
            return &pEntries[k];
        }
    }
    return nullptr;
}

// Half-open ranges; an empty one overlaps nothing, and [0,4096) and [4096,8192) do not overlap.
bool overlaps(int64_t aStart, int64_t aEnd, int64_t bStart, int64_t bEnd) {
    return aStart < aEnd && bStart < bEnd && aStart < bEnd && bStart < aEnd;
}

void check_resized(const std::vector<PATCHINFO> &plan, const std::vector<PATCHINFO> &resized,
                   const TARN_FIS_ENTRY *pEntries, int count, uint32_t eraseBlock) {
    for (int i = 0; i < kPlanCount; ++i) {
        const PATCHINFO &entry = resized[i];
        // The end is computed in 64 bits so a start near the top of the 32-bit range does not
        // wrap.
        int64_t end = int64_t{entry.start} + entry.size;
        // Rounds the image up to whole erase blocks: 5000 bytes with 4096-byte blocks needs 2
        // blocks, 8192 bytes.
        int64_t blocks = (int64_t{entry.datalen} + eraseBlock - 1) / eraseBlock;
        if (end > updt::kFlashAddressEnd ||
            (entry.fneedupdate && blocks * eraseBlock > entry.size)) {
            abort();
        }
        // A partition left where the directory had it needs no overlap check.
        if (entry.start == plan[i].start && entry.size == plan[i].size) {
            continue;
        }
        for (int j = 0; j < kPlanCount; ++j) {
            if (j != i && overlaps(entry.start, end, resized[j].start,
                                   int64_t{resized[j].start} + resized[j].size)) {
                abort();
            }
        }
        // A moved partition must also miss every directory entry outside the plan; planned entries
        // are skipped because their old places are being rearranged.
        for (int k = 0; k < count; ++k) {
            updt::FisName name = updt::fis_name(pEntries[k]);
            bool inPlan = false;
            for (int j = 0; j < kPlanCount; ++j) {
                inPlan = inPlan || strcasecmp(name.sz, plan[j].part) == 0;
            }
            if (!inPlan && overlaps(entry.start, end, pEntries[k].ulFlashBase,
                                    int64_t{pEntries[k].ulFlashBase} + pEntries[k].ulSize)) {
                abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built once per process; each input rewrites the same file in it.
    static const FuzzScratch scratch;
    std::optional<Input> input = split_input(data, size);
    if (!input) {
        return 0;
    }
    std::string device = scratch.write("mtd7", input->directory, input->cbDirectory);
    std::vector<TARN_FIS_ENTRY> entries(kMaxEntries);
    size_t cbDirectory = 0;
    int count = TARNMTDGetPartitionInfo(device.c_str(), entries.data(),
                                        entries.size() * sizeof(TARN_FIS_ENTRY), &cbDirectory);
    if (count < 0) {
        return 0;
    }
    // The byte count must match the entry count, and the input must hold at least one entry's
    // worth of bytes beyond what the reader reports.
    if (cbDirectory != static_cast<size_t>(count) * sizeof(TARN_FIS_ENTRY) ||
        cbDirectory + sizeof(TARN_FIS_ENTRY) > input->cbDirectory) {
        abort();
    }

    // First callable gives an image's size, or none for unknown or absent files; the second
    // answers the boot loader comparison for every entry.
    updt::ImageProbe probe{[&](const char *szFile) -> std::optional<int64_t> {
                               int i = plan_index_of_file(szFile);
                               if (i < 0 || input->imageSizes[i] == kAbsent) {
                                   return std::nullopt;
                               }
                               return input->imageSizes[i];
                           },
                           [&](const PATCHINFO &) { return input->bootLoaderCompare; }};
    std::vector<PATCHINFO> plan = plan_table();
    if (updt::plan_patches(plan.data(), kPlanCount, entries.data(), count, input->eraseBlock,
                           probe) != 0) {
        return 0;
    }
    for (int i = 0; i < kPlanCount; ++i) {
        // After planning, each entry must keep its directory entry's place and size, and an image
        // to write must carry the package's size.
        const TARN_FIS_ENTRY *pInstalled = entry_named(plan[i].part, entries.data(), count);
        if (pInstalled == nullptr || plan[i].start != pInstalled->ulFlashBase ||
            plan[i].size != pInstalled->ulSize ||
            (plan[i].fneedupdate && uint32_t(plan[i].datalen) != input->imageSizes[i])) {
            abort();
        }
    }
    // Resizing works on a copy so check_resized can compare against the planned places and see
    // which partitions moved.
    std::vector<PATCHINFO> resized = plan;
    if (updt::adjust_partition_sizes(resized.data(), kPlanCount, input->eraseBlock) == 0) {
        check_resized(plan, resized, entries.data(), count, input->eraseBlock);
    }
    return 0;
}
