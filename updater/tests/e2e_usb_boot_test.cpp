/* Updates of a model that boots from its USB boot device, through the real binary in the
 * emulated appliance: the boot partition is a real ext2 file system on a loop device that the
 * updater mounts itself, the boot loader a raw flash partition. */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "e2e_boot_partition_support.h"

namespace e2e {
namespace {

using testing::ElementsAre;

// A new boot loader of 0x28000 bytes of 'B', shorter than the 0x30000 bytes that the
// identical-image case takes from the installed one, so the tests can check what lies past its
// end.
const std::string kNewBootLoader = std::string(0x28000, 'B');

// Keeps, in log order, the messages whose whole text matches the pattern. regex_match rejects
// partial matches, so a pattern needs no anchors but must cover the entire message.
std::vector<std::string> matching(const tarnsim::RunResult &result, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (const std::string &message : messages_of(result)) {
        if (std::regex_match(message, re)) {
            found.push_back(message);
        }
    }
    return found;
}

// Adds nothing to the appliance fixture; it only gives the tests with a single case their own
// suite.
class UsbBootE2E : public UsbBootAppliance {};

// A full run with a new boot loader. The partition gets the package archive and a list holding
// only that archive's line, and the kernel image stays. The old archive goes to the backup folder,
// and the backup of the boot loader is gone once the flash is written.
TEST_F(UsbBootE2E, CompleteUpdateInstallsImagesListAndBootLoader) {
    build_boot_package({{kBootLoaderImage, kNewBootLoader}});
    tarnsim::RunResult result = run_updater();
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    std::string archive = root_.read(kUpdaterDir + "/hda1.tgz");
    EXPECT_EQ(boot_file("hda1.tgz"), archive);
    EXPECT_EQ(boot_file("checksum.tarn"), checksum_line("hda1.tgz", archive));
    EXPECT_EQ(boot_file("zImage"), "installed kernel image\n");
    EXPECT_EQ(root_.read(kBootBackupDir + "/hda1.tgz"), installedArchive_);
    EXPECT_FALSE(root_.exists(kBootBackupDir + "/" + kBootLoaderImage));
    std::string loader = boot_loader();
    // The new image sits at the start of the flash, and every byte after its 0x28000 bytes must
    // read 0xFF, the erased state. So the old boot loader's tail was erased, not left behind.
    EXPECT_EQ(loader.substr(0, kNewBootLoader.size()), kNewBootLoader);
    EXPECT_EQ(loader.substr(kNewBootLoader.size()),
              std::string(loader.size() - kNewBootLoader.size(), '\xFF'));
    EXPECT_TRUE(logged(result, kSourcePosition + "The TarnBoot partitions exist\\."));
    EXPECT_TRUE(logged(result, "UpdMTDWithSpecifiedPatchInfo: Finish updating \\[/dev/mtd0\\]"));
    // The run leaves the package staged on the volume, either as a plain tar or as a compressed
    // one.
    EXPECT_TRUE(root_.exists("/volume1/TarnUpgrade.tar") ||
                root_.exists("/volume1/TarnUpgrade.tar.gz"));
    // A successful run leaves a progress file starting "R:0:"; the failing runs below leave "P:"
    // followed by the negated status.
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 4), "R:0:");
}

TEST_F(UsbBootE2E, VerificationFailingFiveTimesEndsWith21WithoutRestore) {
    // A list line for the archive whose fields don't fit it, so every check of the installed
    // archive fails.
    std::string wrongLine = "1 2 hda1.tgz 2 0\n";
    build_boot_package({}, {{"hda1.tgz", wrongLine}});
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    // Five attempts, numbered 0 to 4, are logged before the run gives up with status 21.
    EXPECT_THAT(matching(result, kSourcePosition + "failed to verify images, retry \\d"),
                ElementsAre(testing::EndsWith("retry 0"), testing::EndsWith("retry 1"),
                            testing::EndsWith("retry 2"), testing::EndsWith("retry 3"),
                            testing::EndsWith("retry 4")));
    // The rollback step does not restore the boot partition of this method.
    EXPECT_EQ(boot_file("hda1.tgz"), root_.read(kUpdaterDir + "/hda1.tgz"));
    // The wrong list stays on the partition just as the run installed it.
    EXPECT_EQ(boot_file("checksum.tarn"), wrongLine);
    // Verification comes before the boot loader step, so the flash still holds the installed boot
    // loader.
    EXPECT_EQ(boot_loader(), installedBootLoader_);
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-21:");
}

// With -g the run stops after the first failed check (only retry 0 is logged), and no backup of
// the old archive is found afterwards.
TEST_F(UsbBootE2E, GroupUpdateEndsAtFirstFailedVerification) {
    build_boot_package({}, {{"hda1.tgz", "1 2 hda1.tgz 2 0\n"}});
    tarnsim::RunResult result = run_updater({"-g"});
    EXPECT_EQ(result.status, 21);
    EXPECT_THAT(matching(result, kSourcePosition + "failed to verify images, retry \\d"),
                ElementsAre(testing::EndsWith("retry 0")));
    EXPECT_FALSE(root_.exists(kBootBackupDir + "/hda1.tgz"));
}

TEST_F(UsbBootE2E, InstallFailureEndsWith16WithInstalledFilesBack) {
    build_boot_package({});
    // An archive that does not fit the boot partition fails half-way through its copy.
    std::string huge(6 * 1024 * 1024, 'h');
    // Replaces the archive that build_boot_package staged with 6 MiB of data; this must come after
    // the build, or the package's own archive would be used.
    root_.write(kUpdaterDir + "/hda1.tgz", huge);
    // A matching list line keeps the checksum step from failing first, so the failure comes from
    // the copy itself.
    root_.write(kUpdaterDir + "/checksum.tarn", checksum_line("hda1.tgz", huge));
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 16);
    EXPECT_TRUE(logged(result, kSourcePosition + "failed to install images"));
    // After the failed install the partition again holds the installed archive, list and kernel,
    // and the boot loader step is never reached.
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    EXPECT_EQ(boot_file("zImage"), "installed kernel image\n");
    EXPECT_EQ(boot_loader(), installedBootLoader_);
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-16:");
}

TEST_F(UsbBootE2E, PackageListWithoutLineForImageEndsWith16) {
    // The package list has no line for hda1.tgz, only one for another file, so looking up the
    // archive's checksum fails with 16 and the installed files stay.
    build_boot_package({}, {{"hda1.tgz", ""}, {"other", "1 1 other 1 1\n"}});
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 16);
    EXPECT_TRUE(logged(result, kSourcePosition + "Fail to get checksum\\. \\[.*\\]"));
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
}

TEST_F(UsbBootE2E, BootPartitionWithoutFileSystemEndsWith21) {
    build_boot_package({{kBootLoaderImage, kNewBootLoader}});
    // Truncating to 0 and growing back to 4 << 20 = 4194304 bytes leaves an image of zeros with no
    // ext2 file system, so the updater cannot mount the boot partition.
    std::filesystem::resize_file(bootImage_, 0);
    std::filesystem::resize_file(bootImage_, 4 << 20);
    tarnsim::RunResult result = run_updater();
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "fail to unlock boot partition"));
    // The failure comes before anything is written: the boot loader is unchanged and no backup is
    // made.
    EXPECT_EQ(boot_loader(), installedBootLoader_);
    EXPECT_FALSE(root_.exists(kBootBackupDir + "/hda1.tgz"));
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-21:");
}

/* Repair mode (-r): equal builds replace only the lines of the installed files, different builds
 * leave the installed list as it was. */
struct RepairCase {
    std::string name;
    // True writes an installed release with build number 1100, plus the model info, before the
    // package is built; false keeps the fixture's installed release.
    bool sameBuild;
};

class UsbBootRepairE2E : public UsbBootAppliance, public testing::WithParamInterface<RepairCase> {};

TEST_P(UsbBootRepairE2E, InstallsImagesAndKeepsOrReplacesListLines) {
    if (GetParam().sameBuild) {
        write_installed(with(installed_release(), "buildnumber", "1100"));
        write_model_info();
    }
    build_boot_package({});
    // Repair mode on /volume1. The archive is replaced in both cases; only the list differs.
    tarnsim::RunResult result = run_updater({"-r", "/volume1"});
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    std::string archive = root_.read(kUpdaterDir + "/hda1.tgz");
    EXPECT_EQ(boot_file("hda1.tgz"), archive);
    std::string zImageLine = checksum_line("zImage", "installed kernel image\n");
    // Same build: the list keeps the installed zImage line, followed by the new archive's line.
    // Other build: the list stays exactly as it was installed.
    EXPECT_EQ(boot_file("checksum.tarn"), GetParam().sameBuild
                                              ? zImageLine + checksum_line("hda1.tgz", archive)
                                              : installedList_);
}

INSTANTIATE_TEST_SUITE_P(Builds, UsbBootRepairE2E,
                         testing::Values(RepairCase{"SameBuild", true},
                                         RepairCase{"OtherBuild", false}),
                         CaseName());

/* The boot loader update after a verified boot partition. */
struct SkipCase {
    std::string name;
    std::string cmdline; /* empty: the fixture's */
    std::string procMtd; /* empty: the layout's */
    int image;           /* 0 none, 1 the installed one, 2 a new one */
    // A regex for the message that names the reason the boot loader update was skipped.
    std::string logLine;
};

// Each case skips the boot loader update for a different reason. In all four the run succeeds, the
// flash keeps the installed boot loader and the boot partition is still updated.
const std::vector<SkipCase> kSkipCases = {
    {"KernelCommandLineFlag", "console=ttyS0 skip_uboot_upd\n", "", 2,
     kSourcePosition + "skip_uboot_upd Flag found, skipping uboot update\\s*"},
    {"PackageWithoutBootLoader", "", "", 0,
     kSourcePosition + "UpdateUBootWithTarnbootPresent\\(\\d+\\): file \\[RedBoot\\.msys\\] not "
                       "included in the patch package, skipping uboot update"},
    {"IdenticalImage", "", "", 1, "Skipping RedBoot\\.msys due to the checksum matches"},
    {"ProcMtdWithoutRedBoot", "",
     "dev:    size   erasesize  name\nmtd0: 00040000 00020000 \"Loader\"\nan odd line\n", 2,
     kSourcePosition + "FillupPatchInfoWithSpecifiedMTD\\(\\d+\\): RedBoot not found in system MTD "
                       "devices\\."},
};

class BootLoaderSkipE2E : public UsbBootAppliance, public testing::WithParamInterface<SkipCase> {};

TEST_P(BootLoaderSkipE2E, LeavesTheBootLoaderAlone) {
    const SkipCase &c = GetParam();
    std::map<std::string, std::string> images;
    if (c.image == 1) {
        // The first 0x30000 bytes of the installed boot loader, so the package image's checksum
        // matches what is already on the flash.
        images[kBootLoaderImage] = installedBootLoader_.substr(0, 0x30000);
    } else if (c.image == 2) {
        images[kBootLoaderImage] = kNewBootLoader;
    }
    build_boot_package(images);
    // An empty field keeps the fixture's kernel command line or the layout's /proc/mtd.
    if (!c.cmdline.empty()) {
        root_.set_proc("cmdline", c.cmdline);
    }
    if (!c.procMtd.empty()) {
        root_.set_proc("mtd", c.procMtd);
    }
    tarnsim::RunResult result = run_updater();
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    EXPECT_TRUE(logged(result, c.logLine));
    EXPECT_EQ(boot_loader(), installedBootLoader_);
    // The lock log appears only when the boot loader partition is unlocked, so its absence shows
    // that no write was started.
    EXPECT_FALSE(root_.exists("/.sim/flash/lock.log")) << "the boot loader was unlocked";
    EXPECT_EQ(boot_file("hda1.tgz"), root_.read(kUpdaterDir + "/hda1.tgz"));
}

INSTANTIATE_TEST_SUITE_P(Reasons, BootLoaderSkipE2E, testing::ValuesIn(kSkipCases), CaseName());

TEST_F(UsbBootE2E, BootLoaderFailingThreeTimesIsPutBackByteForByte) {
    build_boot_package({{kBootLoaderImage, kNewBootLoader}});
    // Every write of the three attempts (ten chunks each) stores a wrong byte.
    root_.write("/.sim/faults/write_corrupt/mtd0", "30\n");
    tarnsim::RunResult result = run_updater();
    // The failed boot loader update is rolled back and does not fail the run: the status stays 0.
    ASSERT_EQ(result.status, 0) << result.err << testing::PrintToString(messages_of(result));
    EXPECT_TRUE(logged(result,
                       "UpdateUBootWithTarnbootPresent\\(\\d+\\): fail to patch new binaries, "
                       "rolling back!!"));
    EXPECT_EQ(boot_loader(), installedBootLoader_);
    EXPECT_FALSE(root_.exists(kBootBackupDir + "/" + kBootLoaderImage));
    // The fault counter is down to 0, so all 30 corrupted writes were used by the three attempts
    // and the restore's writes went through intact.
    EXPECT_EQ(root_.read("/.sim/faults/write_corrupt/mtd0"), "0\n");
}

TEST_F(UsbBootE2E, BootLoaderThatCannotBeRestoredEndsWith21AfterStaging) {
    build_boot_package({{kBootLoaderImage, kNewBootLoader}});
    // The three attempts and the three rounds of the restore all fail.
    root_.write("/.sim/faults/erase_fail/mtd0", "6\n");
    tarnsim::RunResult result = run_updater();
    // Unlike the rollback above, a restore that cannot finish ends the run with 21, after the boot
    // partition has already been updated and the package staged.
    EXPECT_EQ(result.status, 21);
    EXPECT_TRUE(logged(result, kSourcePosition + "failed to Update Uboot in MTD"));
    EXPECT_TRUE(
        logged(result, "UpdateUBootWithTarnbootPresent\\(\\d+\\): fail to roll back uboot"));
    EXPECT_EQ(boot_loader(), installedBootLoader_); /* never erased */
    // The backup of the boot loader is removed even when the run ends this way.
    EXPECT_FALSE(root_.exists(kBootBackupDir + "/" + kBootLoaderImage));
}

} // namespace
} // namespace e2e
