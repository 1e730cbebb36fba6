/*
 * Tests patch planning and the resize step. plan_patches works out, for each partition in the
 * flash plan, its image size, its balance of spare erase blocks and whether it must be written. It
 * checks the plan against the FIS directory and rejects any plan that cannot be written safely.
 * ErrUPDTAdjustPartitionSize then lets a grown partition take blocks from partitions that can lend
 * them, shifting the lenders' starts. The fixture swaps the file system for an in-memory package
 * map and a boot-loader comparison whose result the test chooses.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "patch_plan.h"
#include "unit_flash_fis_builder.h"

namespace {

using tarntest::FisRow;
using tarntest::kEraseBlock;

/* A plan over the standard flash entries, a FIS directory and a package given as file sizes. */
class PatchPlan : public testing::Test {
  protected:
    // Builds the directory and the flash plan, with an empty end entry, and probes each image
    // through callbacks. An image missing from package_ gives nullopt. The boot-loader comparison
    // records the file it was asked about and returns bootLoaderCompare_.
    int plan_with(const std::vector<FisRow> &rows, uint32_t eraseBlock = kEraseBlock) {
        directory_ = tarntest::fis_directory(rows);
        plan_ = tarntest::flash_plan_entries();
        plan_.push_back(PATCHINFO{});
        updt::ImageProbe probe{[this](const char *szFile) -> std::optional<int64_t> {
                                   auto found = package_.find(szFile);
                                   return found == package_.end()
                                              ? std::nullopt
                                              : std::optional<int64_t>(found->second);
                               },
                               [this](const PATCHINFO &entry) {
                                   compared_.push_back(entry.file);
                                   return bootLoaderCompare_;
                               }};
        return updt::plan_patches(plan_.data(), UPDT_FLASH_PATCH_COUNT, directory_.data(),
                                  static_cast<int>(directory_.size()), eraseBlock, probe);
    }

    // Throws when the part is absent, so a wrong name fails the test loudly instead of reading
    // past the plan.
    const PATCHINFO &entry(const std::string &part) const {
        for (const PATCHINFO &e : plan_) {
            if (e.part != nullptr && part == e.part) {
                return e;
            }
        }
        throw std::runtime_error("no plan entry " + part);
    }

    /* The resize step over the plan as UPDTDoPatch runs it. */
    int resize() {
        // The resize step reads the erase block size from the global, so the global is set first.
        gEraseBlockSize = kEraseBlock;
        return ErrUPDTAdjustPartitionSize(plan_.data(), UPDT_FLASH_PATCH_COUNT);
    }

    // Image sizes by file name. A file that is not listed counts as absent from the package.
    std::map<std::string, int64_t> package_;
    // A positive value means the boot-loader image differs from the installed one.
    int bootLoaderCompare_ = 1;
    std::vector<std::string> compared_;
    std::vector<TARN_FIS_ENTRY> directory_;
    std::vector<PATCHINFO> plan_;
};

// With blocks of 0x20000 bytes, the 0x210000 kernel image needs 17 blocks, but its partition holds
// 16, giving balance -1. rd.gz holds 32 blocks for a 24-block image, giving balance 8. The resize
// moves one block: the kernel grows to 0x220000, and rd.gz starts one block later with balance 7.
// rd.gz is marked for writing because its start moved.
TEST_F(PatchPlan, GrownKernelTakesABlockFromTheLargestBalanceAndShiftsTheRest) {
    package_ = {{"zImage", 0x210000}, {"rd.bin", 0x300000}};
    ASSERT_EQ(plan_with(tarntest::standard_layout()), 0);
    EXPECT_EQ(entry("zImage").balance, -1); // 17 blocks needed, 16 there
    EXPECT_EQ(entry("zImage").fneedupdate, 1);
    EXPECT_EQ(entry("zImage").datalen, 0x210000);
    EXPECT_EQ(entry("rd.gz").balance, 8);

    ASSERT_EQ(resize(), 0);
    const PATCHINFO &kernel = entry("zImage");
    EXPECT_EQ(kernel.adjust, 1);
    EXPECT_EQ(kernel.start, 0x040000u);
    EXPECT_EQ(kernel.size, 0x220000u);
    const PATCHINFO &root = entry("rd.gz");
    EXPECT_EQ(root.adjust, -1);
    EXPECT_EQ(root.start, 0x260000u);
    EXPECT_EQ(root.size, 0x3E0000u);
    EXPECT_EQ(root.fneedupdate, 1);
    EXPECT_EQ(root.balance, 7);
    for (const char *untouched : {"RedBoot", "vendor", "RedBoot Config", "FIS Directory"}) {
        EXPECT_EQ(entry(untouched).adjust, 0) << untouched;
        EXPECT_EQ(entry(untouched).fneedupdate, 0) << untouched;
    }
}

// A missing image leaves its partition unmarked, and its balance comes from the installed data
// length. The 0x100000 kernel leaves 16 − 8 = 8 spare blocks.
TEST_F(PatchPlan, MissingImageKeepsTheInstalledPartition) {
    package_ = {{"zImage", 0x100000}};
    ASSERT_EQ(plan_with(tarntest::standard_layout()), 0);
    const PATCHINFO &root = entry("rd.gz");
    EXPECT_EQ(root.fneedupdate, 0);
    EXPECT_EQ(root.datalen, 0x300000);
    EXPECT_EQ(root.start, 0x240000u);
    EXPECT_EQ(root.size, 0x400000u);
    EXPECT_EQ(root.balance, 8);
    EXPECT_EQ(entry("zImage").balance, 8);
    EXPECT_TRUE(compared_.empty()) << "only the boot loader image is compared";
}

// Only a positive comparison marks the boot loader for writing. Otherwise it keeps the installed
// data length 0x30000. The comparison runs once, on RedBoot.msys.
TEST_F(PatchPlan, BootLoaderIsWrittenOnlyWhenTheComparisonSaysItDiffers) {
    const struct {
        int compare;
        int fneedupdate;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 1}};
    for (const auto &c : cases) {
        package_ = {{"RedBoot.msys", 0x028000}};
        bootLoaderCompare_ = c.compare;
        compared_.clear();
        ASSERT_EQ(plan_with(tarntest::standard_layout()), 0) << c.compare;
        EXPECT_EQ(entry("RedBoot").fneedupdate, c.fneedupdate) << c.compare;
        EXPECT_EQ(entry("RedBoot").datalen, c.fneedupdate ? 0x028000 : 0x030000) << c.compare;
        EXPECT_EQ(compared_, std::vector<std::string>{"RedBoot.msys"});
    }
}

// 2 + 16 + 32 + 1 + 1 + 1 = 53 blocks fit exactly. One more byte in rd.bin needs a 33rd block
// there and fails the plan.
TEST_F(PatchPlan, ImagesFillingTheFlashExactlyAreAccepted) {
    // 53 blocks from the start of RedBoot to the end of the FIS directory, all of them used.
    package_ = {{"RedBoot.msys", 0x040000},  {"zImage", 0x200000},
                {"rd.bin", 0x400000},        {"vendor", 0x020000},
                {"RedBoot Config", 0x20000}, {"FIS Directory", 0x20000}};
    EXPECT_EQ(plan_with(tarntest::standard_layout()), 0);
    package_["rd.bin"] += 1;
    EXPECT_EQ(plan_with(tarntest::standard_layout()), -1);
}

/* Plans that must fail before anything is erased. */
struct RejectedPlan {
    const char *what;
    std::map<std::string, int64_t> package;
    std::vector<FisRow> rows;
};

// Replaces the row whose name matches exactly, or appends the replacement. "ZIMAGE" therefore adds
// a second row that matches "zImage" only when case is ignored.
std::vector<FisRow> layout_with(std::vector<FisRow> rows, const FisRow &replacement) {
    for (FisRow &row : rows) {
        if (std::string(row.name) == replacement.name) {
            row = replacement;
            return rows;
        }
    }
    rows.push_back(replacement);
    return rows;
}

// Removes every row with exactly that name.
std::vector<FisRow> layout_without(std::vector<FisRow> rows, const std::string &name) {
    std::erase_if(rows, [&](const FisRow &row) { return name == row.name; });
    return rows;
}

// In the last case, the kernel growing to end at 0x260000 would cover tarncfg at 0x240000, which
// the plan does not move.
TEST_F(PatchPlan, RejectsPlansThatCannotBeWrittenSafely) {
    const auto standard = tarntest::standard_layout();
    const std::map<std::string, int64_t> grownKernel = {{"zImage", 0x210000}, {"rd.bin", 0x300000}};
    const RejectedPlan cases[] = {
        {"images beyond the flash", {{"zImage", 0x300000}, {"rd.bin", 0x3E0000}}, standard},
        {"image beyond 31 bits", {{"zImage", 0x80000000LL}}, standard},
        {"empty image", {{"zImage", 0}}, standard},
        {"image beyond a fixed partition", {{"vendor", 0x040000}}, standard},
        {"partition to move without its image", {{"zImage", 0x210000}}, standard},
        {"no FIS Directory entry", grownKernel, layout_without(standard, "FIS Directory")},
        {"FIS Directory below RedBoot", grownKernel,
         layout_with(standard, {"RedBoot", 0x700000, 0x040000, 0x030000})},
        {"partition missing from the directory", grownKernel, layout_without(standard, "vendor")},
        {"duplicate partition of the plan",
         {{"zImage", 0x100000}},
         layout_with(standard, {"ZIMAGE", 0x6A0000, 0x020000, 0x1000})},
        {"duplicate FIS Directory",
         {{"zImage", 0x100000}},
         layout_with(standard, {"fis directory", 0x6A0000, 0x020000, 0x600})},
        {"partition beyond 32-bit addresses",
         {{"zImage", 0x100000}},
         layout_with(standard, {"zImage", 0xFFF00000, 0x200000, 0x1F0000})},
        {"FIS Directory beyond 32-bit addresses",
         {{"zImage", 0x100000}},
         layout_with(standard, {"FIS Directory", 0xFFFF0000, 0x20000, 0x600})},
        {"installed data length beyond 31 bits",
         {{"zImage", 0x100000}},
         layout_with(standard, {"rd.gz", 0x240000, 0x400000, 0x80000001})},
        {"grown partition would cover one outside the plan", grownKernel,
         layout_with(layout_with(standard, {"rd.gz", 0x260000, 0x3E0000, 0x300000}),
                     {"tarncfg", 0x240000, 0x020000, 0x1000})},
    };
    for (const RejectedPlan &c : cases) {
        package_ = c.package;
        EXPECT_EQ(plan_with(c.rows), -1) << c.what;
    }
}

// Whether a partition can lend a block is the apply's resize step to find out and report.
TEST_F(PatchPlan, PlanWithoutALenderIsLeftToTheResizeStep) {
    // rd.gz fills its partition, so no planned partition has a spare block, yet planning still
    // succeeds.
    package_ = {{"zImage", 0x210000}, {"rd.bin", 0x400000}};
    EXPECT_EQ(plan_with(tarntest::standard_layout()), 0);
}

TEST_F(PatchPlan, ZeroEraseBlockIsRejected) {
    package_ = {{"zImage", 0x100000}};
    EXPECT_EQ(plan_with(tarntest::standard_layout(), 0), -1);
}

// Null and empty directories are refused. With no name table, no device can be found for the
// directory, and planning fails.
TEST(InitPatchInfo, RejectsMissingDirectoryAndUnknownDevice) {
    TARN_FIS_ENTRY entry = tarntest::fis_entry({"RedBoot", 0, 0x40000, 0x30000});
    EXPECT_EQ(UPDTInitPatchInfo(nullptr, 6), -1);
    EXPECT_EQ(UPDTInitPatchInfo(&entry, 0), -1);
    const UPDT_MTD_NAME *saved = gMtdNameTable;
    gMtdNameTable = nullptr; // no device for "FIS Directory"
    EXPECT_EQ(UPDTInitPatchInfo(&entry, 1), -1);
    gMtdNameTable = saved;
}

/* The resize step on hand-made plans: who lends, and what moves. */
struct ResizeRow {
    const char *part;
    const char *file;
    uint32_t start;
    uint32_t size;
    int32_t balance;
};

// Positional initialisation, so the values follow PATCHINFO's field order. The plan is closed with
// an empty entry.
std::vector<PATCHINFO> resize_plan(const std::vector<ResizeRow> &rows) {
    std::vector<PATCHINFO> plan;
    for (const ResizeRow &r : rows) {
        plan.push_back(PATCHINFO{r.part, r.file, r.start, 0, r.size, r.balance, 0, 0, 1});
    }
    plan.push_back(PATCHINFO{});
    return plan;
}

// Lenders give one block at a time, each time from the movable partition that currently has the
// largest balance, with ties going to the earlier one. Example: with a needing 3 blocks and
// balances b 2 and c 3, c goes to 2, then the tie goes to b, which goes to 1, then c goes to 1,
// giving a 3, b −1, c −2. RedBoot, vendor and RedBoot Config never lend, and no balance ends below
// zero.
TEST(AdjustPartitionSize, LenderIsTheMovablePartitionWithMostSpareBlocksEarliestOnTies) {
    const struct {
        const char *what;
        std::vector<ResizeRow> rows;
        std::vector<int32_t> adjust;
    } cases[] = {
        {"tie keeps the earlier",
         {{"a", "a", 0x0, 0x40000, -1},
          {"b", "b", 0x40000, 0x60000, 2},
          {"c", "c", 0xA0000, 0x60000, 2}},
         {1, -1, 0}},
        {"larger balance wins",
         {{"a", "a", 0x0, 0x40000, -1},
          {"b", "b", 0x40000, 0x60000, 1},
          {"c", "c", 0xA0000, 0x60000, 3}},
         {1, 0, -1}},
        {"boot loader never lends",
         {{"RedBoot", "RedBoot.msys", 0x0, 0xA0000, 5},
          {"zImage", "zImage", 0xA0000, 0x40000, -1},
          {"rd.gz", "rd.bin", 0xE0000, 0x40000, 1}},
         {0, 1, -1}},
        {"fixed partitions never lend",
         {{"zImage", "zImage", 0x0, 0x40000, -2},
          {"rd.gz", "rd.bin", 0x40000, 0x60000, 1},
          {"vendor", "vendor", 0xA0000, 0xA0000, 5},
          {"RedBoot Config", "c", 0x140000, 0x20000, 5},
          {"rd2", "rd2", 0x160000, 0x40000, 1}},
         {2, -1, 0, 0, -1}},
        {"blocks are taken one at a time from the current largest",
         {{"a", "a", 0x0, 0x40000, -3},
          {"b", "b", 0x40000, 0x60000, 2},
          {"c", "c", 0xA0000, 0x60000, 3}},
         {3, -1, -2}},
    };
    gEraseBlockSize = kEraseBlock;
    for (const auto &c : cases) {
        std::vector<PATCHINFO> plan = resize_plan(c.rows);
        ASSERT_EQ(ErrUPDTAdjustPartitionSize(plan.data(), static_cast<int>(c.rows.size())), 0)
            << c.what;
        for (size_t i = 0; i < c.adjust.size(); ++i) {
            EXPECT_EQ(plan[i].adjust, c.adjust[i]) << c.what << " entry " << i;
            EXPECT_GE(plan[i].balance, 0) << c.what << " entry " << i;
        }
    }
}

// zImage grows by 2 blocks to end at 0x280000. rd.gz lends them, so its start moves up to 0x280000
// and its end stays at 0x640000. Both are marked for writing, while RedBoot and vendor keep their
// place and stay unmarked.
TEST(AdjustPartitionSize, ShiftsMovablePartitionsBehindAGrownOneAndLeavesFixedOnesAlone) {
    gEraseBlockSize = kEraseBlock;
    std::vector<PATCHINFO> plan = resize_plan({{"RedBoot", "RedBoot.msys", 0x0, 0x40000, 0},
                                               {"zImage", "zImage", 0x40000, 0x200000, -2},
                                               {"rd.gz", "rd.bin", 0x240000, 0x400000, 3},
                                               {"vendor", "vendor", 0x640000, 0x20000, 0}});
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(plan.data(), 4), 0);
    const struct {
        uint32_t start;
        uint32_t size;
        int32_t fneedupdate;
    } expected[] = {
        {0x0, 0x40000, 0}, {0x40000, 0x240000, 1}, {0x280000, 0x3C0000, 1}, {0x640000, 0x20000, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan[i].start, expected[i].start) << plan[i].part;
        EXPECT_EQ(plan[i].size, expected[i].size) << plan[i].part;
        EXPECT_EQ(plan[i].fneedupdate, expected[i].fneedupdate) << plan[i].part;
    }
}

TEST(AdjustPartitionSize, FailsWhenNoPartitionCanLendOrAMoveLeavesTheAddressRange) {
    gEraseBlockSize = kEraseBlock;
    std::vector<PATCHINFO> noLender = resize_plan({{"RedBoot", "RedBoot.msys", 0x0, 0xA0000, 5},
                                                   {"zImage", "zImage", 0xA0000, 0x40000, -1},
                                                   {"vendor", "vendor", 0xE0000, 0xA0000, 5}});
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(noLender.data(), 3), -1);
    // The lender's end stays at exactly 0x100000000, which is accepted.
    std::vector<PATCHINFO> beyond = resize_plan({{"zImage", "zImage", 0xFFF00000, 0xC0000, -1},
                                                 {"rd.gz", "rd.bin", 0xFFFC0000, 0x40000, 1}});
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(beyond.data(), 2), 0) << "the lender's end stays";
    // Growing the partition at 0xFFF00000, size 0x100000, by one block would end past 4 GiB, so
    // the step fails.
    std::vector<PATCHINFO> wrap = resize_plan(
        {{"zImage", "zImage", 0xFFF00000, 0x100000, -1}, {"rd.gz", "rd.bin", 0x0, 0x40000, 1}});
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(wrap.data(), 2), -1) << "no wrap past 4 GiB";
}

} // namespace
