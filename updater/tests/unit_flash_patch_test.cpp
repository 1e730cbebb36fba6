/*
 * Tests the flash apply, backup and rollback routines against the shared flash model. SetUp adds a
 * package whose kernel image needs one erase block more than its partition and whose root image is
 * smaller than its partition, then builds the plan with UPDTInitPatchInfo. Checks read partition
 * contents back from the model and inspect the MTD requests it recorded, in the order they were
 * sent: partition resizes and FIS entry rewrites. Rollback tests first call UPDTBackupOldPartition
 * and then UPDTDoPatch, because rollback restores from the per-partition backup files. Two plain
 * tests cover the progress formula and the FIS entry update record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "flash_patch.h"
#include "unit_flash_model.h"

namespace {

using tarntest::m;
using tarntest::MtdRequest;

/* The standard flash model with a package whose kernel grew by one erase block. */
class FlashPatch : public tarntest::FlashModel {
  protected:
    // The plan is built only after both images are added, so UPDTInitPatchInfo sees the package
    // with them in it.
    void SetUp() override {
        FlashModel::SetUp();
        kernel_ = add_image("zImage", m(0x210000), 'Z');
        root_ = add_image("rd.bin", m(0x300000), 'R');
        ASSERT_EQ(UPDTInitPatchInfo(directory(), directory_count()), 0);
    }

    // Models a partition that was erased and then written with the image: the bytes past the image
    // keep the erased value 0xFF. cb must be at least image.size().
    static std::string padded(const std::string &image, size_t cb) {
        return image + std::string(cb - image.size(), '\xFF');
    }

    // Returns the geometry of every partition resize request, in the order sent, so tests can
    // check both the count and the order.
    std::vector<TARN_MTD_PART_GEOMETRY> geometry_requests() const {
        std::vector<TARN_MTD_PART_GEOMETRY> sent;
        for (const MtdRequest &r : mtd_.requests_of(TARN_MTD_MODIFY_PARTITION_SIZE)) {
            sent.push_back(r.geometry);
        }
        return sent;
    }

    // Compares the FIS entry rewrites, in order, with the expected rows. Every rewrite must go to
    // device(5), even when it describes another partition.
    void expect_fis_updates(const std::vector<tarntest::FisRow> &expected) const {
        std::vector<MtdRequest> sent = mtd_.requests_of(TARN_MTD_MODIFY_FIS_ENTRY);
        ASSERT_EQ(sent.size(), expected.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_STREQ(sent[i].fisEntry.szName, expected[i].name);
            EXPECT_EQ(sent[i].path, device(5));
            EXPECT_EQ(sent[i].fisEntry.ulFlashBase, expected[i].base) << expected[i].name;
            EXPECT_EQ(sent[i].fisEntry.ulSize, expected[i].size) << expected[i].name;
            EXPECT_EQ(sent[i].fisEntry.ulDataLength, expected[i].datalen) << expected[i].name;
        }
    }

    // Each listed index must read back byte for byte as it did before the test.
    void expect_untouched(std::initializer_list<size_t> partitions) const {
        for (size_t i : partitions) {
            EXPECT_EQ(device_contents(i), original(i)) << "partition " << i;
        }
    }

    std::string kernel_;
    std::string root_;
};

// The kernel partition at m(0x040000) grows from m(0x200000) to m(0x220000) to hold the
// m(0x210000) image. rd.gz gives up that block, so its start moves from m(0x240000) to m(0x260000)
// while its end stays put. The kernel is resized before the root, and each new data length equals
// the image size.
TEST_F(FlashPatch, ApplyMovesTheGrownKernelAndTheShiftedRootAndRewritesTheirEntries) {
    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), 0);

    EXPECT_EQ(device_contents(1), padded(kernel_, m(0x220000)));
    EXPECT_EQ(device_contents(2), padded(root_, m(0x3E0000)));
    expect_untouched({0, 3, 4, 5});
    std::vector<TARN_MTD_PART_GEOMETRY> geometry = geometry_requests();
    ASSERT_EQ(geometry.size(), 2u);
    EXPECT_EQ(geometry[0].ulOffset, m(0x040000));
    EXPECT_EQ(geometry[0].ulSize, m(0x220000));
    EXPECT_EQ(geometry[1].ulOffset, m(0x260000));
    EXPECT_EQ(geometry[1].ulSize, m(0x3E0000));
    expect_fis_updates({{"zImage", m(0x040000), m(0x220000), m(0x210000)},
                        {"rd.gz", m(0x260000), m(0x3E0000), m(0x300000)}});
}

// Two failed erases still leave a third round, which writes zImage. Each attempt sends its own
// MEMERASE, so there are 3 + 1.
TEST_F(FlashPatch, EachPartitionGetsThreeEraseWriteVerifyRounds) {
    mtd_.fail_erases(device(1), 2);
    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), 0);
    EXPECT_EQ(device_contents(1), padded(kernel_, m(0x220000)));
    EXPECT_EQ(mtd_.requests_of(MEMERASE).size(), 4u) << "three for zImage, one for rd.gz";
}

// After three failed rounds the apply returns at the first partition. By then only its resize has
// been sent, and no FIS entry has been rewritten.
TEST_F(FlashPatch, ThirdFailedRoundStopsTheApplyBeforeTheNextPartition) {
    mtd_.fail_erases(device(1), 3);
    EXPECT_EQ(UPDTDoPatch(directory(), directory_count()), -1);
    // The kernel partition was resized, never erased; nothing behind it was touched.
    EXPECT_EQ(device_contents(1).substr(0, m(0x200000)), original(1));
    expect_untouched({0, 2, 3, 4, 5});
    EXPECT_TRUE(mtd_.requests_of(TARN_MTD_MODIFY_FIS_ENTRY).empty());
    EXPECT_EQ(geometry_requests().size(), 1u) << "rd.gz was not reached";
}

// Backups go under the updater folder as "b@ckup/mtd_" plus the partition name, the same path that
// flash_backup_path builds.
TEST_F(FlashPatch, BackupHoldsEveryPartitionOfTheDirectory) {
    ASSERT_EQ(UPDTBackupOldPartition(directory(), directory_count()), 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
        std::string backup = updaterDir_ + "/b@ckup/mtd_" + rows_[i].name;
        EXPECT_EQ(updt::flash_backup_path(gszUpdaterPath, rows_[i].name), backup);
        EXPECT_EQ(tarntest::read_file(backup), original(i)) << backup;
    }
}

// An entry that the name table maps to no device makes the whole backup fail. A null directory and
// a zero count are refused as well.
TEST_F(FlashPatch, BackupFailsForAPartitionWithoutDevice) {
    std::vector<TARN_FIS_ENTRY> entries = directory_;
    entries.push_back(tarntest::fis_entry({"tarncfg", m(0x6A0000), m(0x20000), 0x100}));
    EXPECT_EQ(UPDTBackupOldPartition(entries.data(), static_cast<int>(entries.size())), -1);
    EXPECT_EQ(UPDTBackupOldPartition(nullptr, 6), -1);
    EXPECT_EQ(UPDTBackupOldPartition(directory(), 0), -1);
}

// The apply finishes zImage and stops at rd.gz. Rollback then puts back the contents, sends two
// more resizes with the original offsets and sizes (entries 2 and 3), and rewrites both entries
// with their installed values, such as zImage's data length m(0x1F0000) and rd.gz's size
// m(0x400000).
TEST_F(FlashPatch, RollbackRestoresContentsGeometryAndEntriesOfEveryMarkedPartition) {
    ASSERT_EQ(UPDTBackupOldPartition(directory(), directory_count()), 0);
    mtd_.fail_erases(device(2), 3); // the apply never finishes rd.gz
    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), -1);
    size_t requestsBefore = mtd_.requests_of(TARN_MTD_MODIFY_FIS_ENTRY).size();

    ASSERT_EQ(UPDTRollBack(directory(), directory_count()), 0);
    expect_untouched({0, 1, 2, 3, 4, 5});
    std::vector<TARN_MTD_PART_GEOMETRY> geometry = geometry_requests();
    ASSERT_EQ(geometry.size(), 4u);
    EXPECT_EQ(geometry[2].ulOffset, m(0x040000));
    EXPECT_EQ(geometry[2].ulSize, m(0x200000));
    EXPECT_EQ(geometry[3].ulOffset, m(0x240000));
    EXPECT_EQ(geometry[3].ulSize, m(0x400000));
    std::vector<MtdRequest> entries = mtd_.requests_of(TARN_MTD_MODIFY_FIS_ENTRY);
    ASSERT_EQ(entries.size(), requestsBefore + 2);
    EXPECT_STREQ(entries[requestsBefore].fisEntry.szName, "zImage");
    EXPECT_EQ(entries[requestsBefore].fisEntry.ulDataLength, m(0x1F0000));
    EXPECT_STREQ(entries[requestsBefore + 1].fisEntry.szName, "rd.gz");
    EXPECT_EQ(entries[requestsBefore + 1].fisEntry.ulSize, m(0x400000));
}

TEST_F(FlashPatch, RollbackWithoutBackupLeavesThePartitionUntouched) {
    // As after a run that never made its backup: nothing may be erased.
    EXPECT_EQ(UPDTRollBack(directory(), directory_count()), -1);
    expect_untouched({0, 1, 2, 3, 4, 5});
    // With no backup file, rollback must fail before it erases or resizes anything.
    EXPECT_TRUE(mtd_.requests_of(MEMERASE).empty());
    EXPECT_TRUE(geometry_requests().empty());
}

// A partition with a missing backup makes the result -1, but rollback still goes on to restore the
// partitions after it.
TEST_F(FlashPatch, RollbackGoesOnPastAPartitionItCannotRestore) {
    ASSERT_EQ(UPDTBackupOldPartition(directory(), directory_count()), 0);
    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), 0);
    std::filesystem::remove(updaterDir_ + "/b@ckup/mtd_zImage");

    EXPECT_EQ(UPDTRollBack(directory(), directory_count()), -1);
    EXPECT_EQ(device_contents(1), padded(kernel_, m(0x220000))) << "no backup: left as written";
    EXPECT_EQ(device_contents(2), original(2)) << "restored all the same";
}

TEST_F(FlashPatch, RollbackRetriesAFailingErase) {
    ASSERT_EQ(UPDTBackupOldPartition(directory(), directory_count()), 0);
    ASSERT_EQ(UPDTDoPatch(directory(), directory_count()), 0);
    mtd_.fail_erases(device(1), 2);
    EXPECT_EQ(UPDTRollBack(directory(), directory_count()), 0);
    expect_untouched({0, 1, 2, 3, 4, 5});
}

TEST_F(FlashPatch, RollbackChecksItsArguments) {
    EXPECT_EQ(UPDTRollBack(nullptr, 6), -1);
    EXPECT_EQ(UPDTRollBack(directory(), 0), -1);
    // With the plan count at zero there is nothing to restore, so rollback succeeds without any
    // erase.
    gPatchCount = 0;
    EXPECT_EQ(UPDTRollBack(directory(), directory_count()), 0);
    EXPECT_TRUE(mtd_.requests_of(MEMERASE).empty());
}

// Progress runs from 60 to 100 in proportion to done / total, truncated, so 2 MB of 8 MB gives 60
// + 10 = 70. A zero total gives 60 instead of dividing by zero, and 64-bit sizes must not
// overflow.
TEST(PatchProgress, SixtyToHundredByBytesMoved) {
    const struct {
        int64_t done;
        int64_t total;
        int progress;
    } cases[] = {
        {0, 8 << 20, 60},                 // before a 1 MB zImage
        {2 << 20, 8 << 20, 70},           // before the 3 MB rd.gz behind it
        {8 << 20, 8 << 20, 100},          // all written and read
        {0, 0, 60},                       // nothing to write
        {3000000000LL, 6000000000LL, 80}, // beyond 32 bits
    };
    for (const auto &c : cases) {
        EXPECT_EQ(updt::patch_progress(c.done, c.total), c.progress) << c.done << "/" << c.total;
    }
}

// szName holds 16 bytes: longer names are cut to 15 characters plus a terminating zero, and
// shorter ones are padded with zeros. The three numeric fields are copied through unchanged.
TEST(FisEntryUpdate, NameIsCutToFifteenCharactersAndZeroFilled) {
    TARN_FIS_ENTRY_UPDATE update = updt::fis_entry_update("a-very-long-partition", 1, 2, 3);
    EXPECT_EQ(std::string(update.szName, 16), std::string("a-very-long-par") + '\0');
    update = updt::fis_entry_update("rd.gz", 0x260000, 0x3E0000, 0x300000);
    EXPECT_EQ(std::string(update.szName, 16), std::string("rd.gz") + std::string(11, '\0'));
    EXPECT_EQ(update.ulFlashBase, 0x260000u);
    EXPECT_EQ(update.ulSize, 0x3E0000u);
    EXPECT_EQ(update.ulDataLength, 0x300000u);
}

} // namespace
