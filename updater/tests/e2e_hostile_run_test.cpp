// The updater against a hostile neighbourhood in the emulated appliance: a second run started
// while the first one works, links planted in "/tmp" by another user, and an image cut while the
// flash backup runs.
#include <map>
#include <string>
#include <unistd.h>

#include "e2e_flash_support.h"

namespace {

using e2e::kZImageDevice;

const std::string kZImage(1000, 'z');
const std::string kRamdisk(1500, 'r');
constexpr uid_t kOtherUser = 65534;
constexpr int kRunLocked = 41;

class HostileRun : public e2e::FlashPackageAppliance {
  protected:
    HostileRun() : FlashPackageAppliance({{"zImage", kZImage}, {"rd.bin", kRamdisk}}) {}

    /* The flash backup copies with dd: this dd runs script once, at its first call. */
    void at_first_backup_copy(const std::string &script) const {
        root_.write("/bin/dd",
                    "#!/bin/sh\nif [ ! -e /tmp/dd-seen ]; then\n: > /tmp/dd-seen\n" + script +
                        "\nfi\nexec /bin/busybox dd \"$@\"\n",
                    0755);
    }

    /* The rollback copies with dd too (131072-byte blocks): this dd runs script (with the dd
     * arguments as "$@") at the first restore copy. */
    void at_first_restore_copy(const std::string &script) const {
        root_.write("/bin/dd",
                    "#!/bin/sh\ncase \"$*\" in *bs=131072*)\nif [ ! -e /tmp/restore-seen ]; then\n"
                    ": > /tmp/restore-seen\n" +
                        script + "\nfi;;\nesac\nexec /bin/busybox dd \"$@\"\n",
                    0755);
    }

    void expect_images_written() const {
        EXPECT_EQ(root_.read(kZImageDevice).substr(0, kZImage.size()), kZImage);
        EXPECT_EQ(root_.read(e2e::kRamdiskDevice).substr(0, kRamdisk.size()), kRamdisk);
    }
};

// The second run starts while the first one holds the flash backup: it stops at once with its
// own status and leaves the first run's progress record, update log and backup alone.
TEST_F(HostileRun, SecondRunDuringTheFirstIsRefusedAndTouchesNothing) {
    at_first_backup_copy("cp /tmp/update.progress /tmp/progress-before\n"
                         "cp /var/log/tarnupdate.log /tmp/log-before\n"
                         "ls " +
                         e2e::kFlashBackupDir + " > /tmp/backup-before\n" + e2e::kUpdater +
                         "\necho $? > /tmp/second-status\n"
                         "cp /tmp/update.progress /tmp/progress-after\n"
                         "cp /var/log/tarnupdate.log /tmp/log-after\n"
                         "ls " +
                         e2e::kFlashBackupDir + " > /tmp/backup-after");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/second-status"), std::to_string(kRunLocked) + "\n");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition +
                                   "another updater run holds /tmp/lock/lock_updater, this one "
                                   "stops \\(exit 41\\)"));
    EXPECT_EQ(root_.read("/tmp/progress-after"), root_.read("/tmp/progress-before"));
    EXPECT_EQ(root_.read("/tmp/log-after"), root_.read("/tmp/log-before"));
    EXPECT_EQ(root_.read("/tmp/backup-after"), root_.read("/tmp/backup-before"));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    expect_images_written();
    // The lock ends with the run: the next one goes ahead.
    EXPECT_EQ(run_updater().status, 0);
}

// Configuration mode and an update exclude each other the same way.
TEST_F(HostileRun, ConfigurationModeDuringAnUpdateIsRefused) {
    at_first_backup_copy(e2e::kUpdater + " -c before_service_start -p /etc.defaults/VERSION\n" +
                         "echo $? > /tmp/second-status");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/second-status"), std::to_string(kRunLocked) + "\n");
}

struct LinkCase {
    const char *name;
    const char *target;
    bool exists; // the target is there before the run
};

class ProgressLink : public HostileRun, public testing::WithParamInterface<LinkCase> {};

// Another user's link at the progress file: the update goes on without its report, and the
// file the link points at is neither written nor created.
TEST_P(ProgressLink, IsNotFollowed) {
    const std::string target = GetParam().target;
    const bool existed = root_.exists(target);
    ASSERT_EQ(existed, GetParam().exists);
    const std::string before = existed ? root_.read(target) : "";
    const std::string link = root_.host("/tmp/update.progress");
    std::filesystem::create_directories(root_.host("/tmp"));
    std::filesystem::remove(link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    ASSERT_EQ(root_.exists(target), existed);
    if (existed) {
        EXPECT_EQ(root_.read(target), before);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    expect_images_written();
}

INSTANTIATE_TEST_SUITE_P(Targets, ProgressLink,
                         testing::Values(LinkCase{"SettingsFile", "/etc.defaults/tarninfo.conf",
                                                  true},
                                         LinkCase{"MissingFile", "/etc/nologin", false}),
                         e2e::CaseName());

// A progress file that another user owns is not written either.
TEST_F(HostileRun, ProgressFileOfAnotherUserIsLeftAlone) {
    root_.write("/tmp/update.progress", "X:1:      ");
    ASSERT_EQ(chown(root_.host("/tmp/update.progress").c_str(), kOtherUser, kOtherUser), 0);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "X:1:      ");
}

struct CutCase {
    const char *name;
    const char *command;
};

class ImageCut : public HostileRun, public testing::WithParamInterface<CutCase> {};

// An image cut or emptied after the plan was made never passes as written: the attempts fail,
// the run ends with 20 and the flash is put back.
TEST_P(ImageCut, WhileTheBackupRunsEndsWith20AndTheFlashRestored) {
    const std::map<std::string, std::string> before = flash_contents();
    at_first_backup_copy(std::string(GetParam().command) + " " + e2e::kUpdaterDir + "/zImage");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(e2e::logged(r, "file_copy\\.cpp:\\d+\\(UPDTCopyFile\\) read file \\[.*zImage\\] "
                               "only \\d+ bytes, 1000 bytes needed: .*"));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-20:      ");
    expect_flash_unchanged(before);
    expect_nothing_staged();
}

INSTANTIATE_TEST_SUITE_P(Cuts, ImageCut,
                         testing::Values(CutCase{"Truncated", "truncate -s 500"},
                                         CutCase{"Emptied", "truncate -s 0"}),
                         e2e::CaseName());

// The ramdisk never verifies, so the kernel written before it is put back. Its directory entry
// update fails twice during the rollback: the third attempt still puts the old data length back.
TEST_F(HostileRun, DirectoryEntryThatFailsTwiceDuringTheRollbackIsStillRestored) {
    const std::map<std::string, std::string> before = flash_contents();
    inject("write_corrupt", e2e::kRamdiskDevice, 3);
    at_first_restore_copy("mkdir -p /.sim/faults/fis_fail && echo 2 > /.sim/faults/fis_fail/mtd5");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(e2e::logged(r, "UPDTRollBack: TARNMTDModifyFISEntry\\(\\) fail"));
    EXPECT_EQ(injections_left("fis_fail", e2e::kDirectoryDevice), 0);
    EXPECT_FALSE(e2e::logged(r, ".*UPDTRollBack\\(\\) fail"));
    expect_flash_unchanged(before);
}

// The backup being restored disappears after the first erase: no further erase follows.
TEST_F(HostileRun, BackupThatVanishesDuringTheRollbackIsNotErasedAgain) {
    inject("write_corrupt", kZImageDevice, 3);
    at_first_restore_copy(
        "for arg in \"$@\"; do case $arg in if=*) rm -f \"${arg#if=}\";; esac; done");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(e2e::logged(r, "UPDTRollBack\\(\\d+\\): backup \\[.*/mtd_zImage\\] vanished or "
                               "changed, partition left as it is"));
    int erases = 0;
    for (const std::string &message : e2e::messages_of(r)) {
        erases += message.find("UPDTRollBack") != std::string::npos &&
                  message.find("TARNMTDErasePartition(" + kZImageDevice + ")") != std::string::npos;
    }
    EXPECT_EQ(erases, 1);
}

} // namespace
