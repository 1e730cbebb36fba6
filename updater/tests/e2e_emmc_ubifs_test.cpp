/* Updates of the eMMC models (boot partition "/dev/sda4" followed by the raw flash method) and
 * the UBIFS models (volume "ubi0:patch"), through the real binary in the emulated appliance. */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_boot_partition_support.h"
#include "e2e_flash_support.h"

namespace e2e {
namespace {

// A checksum-list line for hda1.tgz that does not match the package's archive; with it
// verification fails, while under -g it ends up installed as is.
const std::string kWrongLine = "1 2 hda1.tgz 2 0\n";

// Runs on the eMMC medium: the boot partition /dev/sda4 is written, then the flash device
// /dev/mtd1.
class EmmcE2E : public BootPartitionAppliance {
  protected:
    EmmcE2E() : BootPartitionAppliance(BootMedium::Emmc) {}

    // Kernel image of 0x180000 (1,572,864) bytes; the tests compare only that many leading bytes
    // of /dev/mtd1.
    std::string zImage_ = tarnsim::flash_image_bytes(1, 0x180000);
};

TEST_F(EmmcE2E, CompleteUpdateWritesBootPartitionThenFlash) {
    build_boot_package({{"zImage", zImage_}});
    tarnsim::RunResult result = run_updater();
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    std::string archive = root_.read(kUpdaterDir + "/hda1.tgz");
    EXPECT_EQ(boot_file("hda1.tgz"), archive);
    EXPECT_EQ(boot_file("checksum.tarn"), checksum_line("hda1.tgz", archive));
    EXPECT_EQ(root_.read("/dev/mtd1").substr(0, zImage_.size()), zImage_);
    EXPECT_TRUE(logged(result, kSourcePosition + "The Emmc exist\\."));
    // A successful run leaves no flash backup directory behind.
    EXPECT_FALSE(root_.exists(kFlashBackupDir));
}

// A dd that notes the progress file before it copies: the flash method follows the eMMC method
// with its shifted values (70 before the backup), then the backup writes its own from 30.
TEST_F(EmmcE2E, FlashMethodFollowsWithShiftedProgress) {
    build_boot_package({{"zImage", zImage_}});
    const std::string seen = "/tmp/progress-before-dd";
    // The echo ends each record with a newline, since the progress file's text ends in padding
    // spaces without one; exec passes dd's arguments through and keeps its exit status.
    root_.write("/bin/dd",
                "#!/bin/sh\ncat /tmp/update.progress >> " + seen + "\necho >> " + seen +
                    "\nexec /bin/busybox dd \"$@\"\n",
                0755);
    tarnsim::RunResult result = run_updater();
    ASSERT_EQ(result.status, 0) << testing::PrintToString(messages_of(result));
    std::vector<std::string> records;
    std::istringstream lines(root_.read(seen));
    // Keeps phase letter and signed value, e.g. "P:70:      " gives "P:70"; any other line fails
    // the test.
    const std::regex record(R"(([A-Z]:-?\d+):\s*)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, record)) << line;
        records.push_back(match[1]);
    }
    // Six dd calls are expected: the first sees the eMMC method's shifted 70, the other five the
    // backup's own values.
    EXPECT_EQ(records, (std::vector<std::string>{"P:70", "P:30", "P:35", "P:40", "P:45", "P:50"}));
}

TEST_F(EmmcE2E, VerificationFailureRestoresBootPartitionAndEndsWith21) {
    build_boot_package({{"zImage", zImage_}}, {{"hda1.tgz", kWrongLine}});
    // Read before the run so the flash device can be shown unchanged afterwards.
    std::string flash = root_.read("/dev/mtd1");
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "failed to verify images"));
    // Both boot files are back to the archive and list that the fixture recorded as installed.
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    EXPECT_EQ(root_.read("/dev/mtd1"), flash);
    // The first six characters hold phase and negative status, "P:-21:".
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-21:");
}

TEST_F(EmmcE2E, FailedFlashWriteRollsBackBootPartitionAndFlash) {
    build_boot_package({{"zImage", zImage_}});
    std::string flash = root_.read("/dev/mtd1");
    // Turns on the corrupting write fault for mtd1 so the flash write step fails.
    root_.write("/.sim/faults/write_corrupt/mtd1", "1000\n");
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 20);
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    // The fault is switched off before the device is read back for the comparison.
    root_.write("/.sim/faults/write_corrupt/mtd1", "0\n");
    EXPECT_EQ(root_.read("/dev/mtd1"), flash);
}

TEST_F(EmmcE2E, InstallFailureEndsWith16WithFilesBackAndFlashUntouched) {
    build_boot_package({{"zImage", zImage_}});
    // The checksum list matches this 6 MiB archive, so the run fails in installing, not in
    // verifying.
    std::string huge(6 * 1024 * 1024, 'h');
    root_.write(kUpdaterDir + "/hda1.tgz", huge);
    root_.write(kUpdaterDir + "/checksum.tarn", checksum_line("hda1.tgz", huge));
    std::string flash = root_.read("/dev/mtd1");
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 16);
    EXPECT_TRUE(logged(result, kSourcePosition + "failed to install images"));
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    EXPECT_EQ(root_.read("/dev/mtd1"), flash);
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-16:");
}

TEST_F(EmmcE2E, BootPartitionWithoutFileSystemEndsWith21BeforeAnyWrite) {
    build_boot_package({{"zImage", zImage_}});
    // Truncating to zero and growing to 4 MiB (4,194,304 bytes) leaves an all-zero image with no
    // file system, so mounting /dev/sda4 fails.
    std::filesystem::resize_file(bootImage_, 0);
    std::filesystem::resize_file(bootImage_, 4 << 20);
    std::string flash = root_.read("/dev/mtd1");
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "Fail to mount \\[/dev/sda4\\]"));
    EXPECT_EQ(root_.read("/dev/mtd1"), flash);
}

class UbifsE2E : public BootPartitionAppliance {
  protected:
    // Runs on the UBIFS medium, whose boot files live on the volume ubi0:patch.
    UbifsE2E() : BootPartitionAppliance(BootMedium::Ubifs) {}
};

TEST_F(UbifsE2E, CompleteUpdateInstallsImagesAndList) {
    // No zImage is packaged, so the installed kernel image and boot loader must stay as they were.
    build_boot_package({});
    tarnsim::RunResult result = run_updater();
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    std::string archive = root_.read(kUpdaterDir + "/hda1.tgz");
    EXPECT_EQ(boot_file("hda1.tgz"), archive);
    EXPECT_EQ(boot_file("checksum.tarn"), checksum_line("hda1.tgz", archive));
    EXPECT_EQ(boot_file("zImage"), "installed kernel image\n");
    EXPECT_EQ(boot_loader(), installedBootLoader_);
}

TEST_F(UbifsE2E, VerificationFailureIsRestoredByTheRollbackStep) {
    build_boot_package({}, {{"hda1.tgz", kWrongLine}});
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "failed to verify images"));
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    // The rollback leaves no flash backup directory either.
    EXPECT_FALSE(root_.exists(kFlashBackupDir));
}

TEST_F(UbifsE2E, GroupUpdateBacksUpButDoesNotVerify) {
    build_boot_package({}, {{"hda1.tgz", kWrongLine}});
    // -g still backs up the installed archive but skips verification, so the wrong list is
    // installed and the run ends with 0.
    tarnsim::RunResult result = run_updater({"-g"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(root_.read(kBootBackupDir + "/hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), kWrongLine);
}

TEST_F(UbifsE2E, VolumeThatCannotBeMountedEndsWith21) {
    build_boot_package({});
    // Removing the volume's directory on the host makes mounting ubi0:patch fail.
    std::filesystem::remove_all(root_.host(kUbifsPatchDir));
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "Fail to mount \\[ubi0:patch\\]"));
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-21:");
}

} // namespace
} // namespace e2e
