/*
 * Tests of the flash update path on the FlashModel fixture, whose partition files stand in for MTD
 * devices through the fake ioctl(). Each test adds a kernel and a ramdisk image to the updater
 * directory and runs UPDTBootMediaStage or UPDTFlashMethod. The outcome carries the next step
 * (Continue, Final or Rollback) and a result code. The tests cover the backup, refusals before
 * anything is written, rollback after a failed erase, and other boot media.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boot_media.h"
#include "flash_patch.h"
#include "unit_flash_model.h"

namespace {

class FlashMethod : public tarntest::FlashModel {
  protected:
    void SetUp() override {
        FlashModel::SetUp();
        // m(0x210000) is 67584 bytes, more than the 65536 bytes of the model's zImage partition.
        kernel_ = add_image("zImage", tarntest::m(0x210000), 'Z');
        add_image("rd.bin", tarntest::m(0x300000), 'R');
    }

    bool backup_exists() const {
        return std::filesystem::exists(updaterDir_ + "/" + SZ_FLASH_BACKUP_DIR);
    }

    std::string kernel_;
};

TEST_F(FlashMethod, WritesThePlanAfterTheBackupAndGoesOn) {
    UpdtBootMediaOutcome outcome = UPDTBootMediaStage(0);
    EXPECT_EQ(outcome.next, UpdtBootMediaNext::Continue);
    EXPECT_EQ(outcome.result, UPDT_OK);
    // The kernel can only match at the start of partition 1 if that file has grown past its
    // original 65536 bytes.
    EXPECT_EQ(device_contents(1).substr(0, kernel_.size()), kernel_);
    // The backup of zImage in the updater directory holds the partition as it was before the
    // update.
    EXPECT_EQ(tarntest::read_file(updaterDir_ + "/b@ckup/mtd_zImage"), original(1));
    int count = 0;
    ASSERT_NE(UPDTFlashDirectoryGet(&count), nullptr);
    // The stage keeps the six-entry FIS directory it read until UPDTFlashDirectoryFree.
    EXPECT_EQ(count, 6);
    UPDTFlashDirectoryFree();
    // After freeing, the directory is gone and the count reads 0.
    EXPECT_EQ(UPDTFlashDirectoryGet(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FlashMethod, GroupUpdateMakesNoBackup) {
    gGroupUpdate = 1;
    EXPECT_EQ(UPDTFlashMethod().result, UPDT_OK);
    // Reset before the assertion so a failed check cannot leave the flag set.
    gGroupUpdate = 0;
    EXPECT_FALSE(backup_exists());
}

TEST_F(FlashMethod, FailuresBeforeTheBackupEndTheRunWithNothingWritten) {
    const std::string unterminated = dir_.file("unterminated");
    tarntest::write_file(unterminated, tarntest::fis_image(directory_, false));
    const std::string missing = dir_.file("missing");
    const struct {
        const char *what;
        const char *fisDevice;
        int64_t kernelSize;
        int result;
    } cases[] = {
        {"no directory device", missing.c_str(), tarntest::m(0x210000), UPDT_ERR_FIS_DIRECTORY},
        {"directory without end", unterminated.c_str(), tarntest::m(0x210000),
         UPDT_ERR_FIS_DIRECTORY},
        {"kernel beyond the flash", nullptr, tarntest::m(0x800000), UPDT_ERR_PATCH_PLAN},
    };
    for (const auto &c : cases) {
        // nullptr keeps the current directory device.
        if (c.fisDevice != nullptr) {
            gszDevMtdPartition = c.fisDevice;
        }
        // Rewrites the kernel image at each case's size.
        add_image("zImage", static_cast<size_t>(c.kernelSize), 'Z');
        UpdtBootMediaOutcome outcome = UPDTFlashMethod();
        EXPECT_EQ(outcome.next, UpdtBootMediaNext::Final) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_FALSE(backup_exists()) << c.what;
        // No erase request reached any device.
        EXPECT_TRUE(mtd_.requests_of(MEMERASE).empty()) << c.what;
        // Restores the real directory device for the next case.
        gszDevMtdPartition = device(5).c_str();
    }
}

TEST_F(FlashMethod, FailedWriteGoesToTheRollbackWhichRestoresTheFlash) {
    // The next three erases of the rd.gz partition fail with EIO.
    mtd_.fail_erases(device(2), 3);
    UpdtBootMediaOutcome outcome = UPDTFlashMethod();
    EXPECT_EQ(outcome.next, UpdtBootMediaNext::Rollback);
    EXPECT_EQ(outcome.result, 20);
    // The zImage partition was rewritten before the failure, so there is something to restore.
    EXPECT_NE(device_contents(1).substr(0, tarntest::m(0x200000)), original(1));

    int count = 0;
    const TARN_FIS_ENTRY *pDirectory = UPDTFlashDirectoryGet(&count);
    // The rollback uses the directory the failed run kept and returns all six partitions to their
    // original contents.
    ASSERT_EQ(UPDTRollBack(pDirectory, count), 0);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(device_contents(i), original(i)) << "partition " << i;
    }
}

TEST_F(FlashMethod, OtherBootMediaEndTheStageBeforeAnythingIsRead) {
    int *flags[] = {&gUsbBoot, &gUbifsRoot, &gEmmcBoot};
    // Each boot medium flag is set alone and cleared right after its run.
    for (int *flag : flags) {
        *flag = 1;
        UpdtBootMediaOutcome outcome = UPDTBootMediaStage(0);
        *flag = 0;
        EXPECT_EQ(outcome.next, UpdtBootMediaNext::Final);
        EXPECT_EQ(outcome.result, UPDT_ERR_BOOT_MEDIA);
    }
    // No request reached any device, and no directory or backup was left behind.
    EXPECT_TRUE(mtd_.requests().empty());
    EXPECT_EQ(UPDTFlashDirectoryGet(nullptr), nullptr);
    EXPECT_FALSE(backup_exists());
}

} // namespace
