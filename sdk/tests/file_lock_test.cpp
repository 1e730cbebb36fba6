// The named lock table, used from several processes in an appliance root of their own.
// Attempts are counted by watching the opens of the lock files with inotify.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "file_test_support.h"
#include "tarnsdk/file.h"

namespace {

/* The documented table in walking order. */
const std::vector<std::pair<unsigned int, std::string>> kTable = {
    {0x800, "lock_tarninfo"},
    {0x10, "lock_pw"},
    {0x20, "lock_gr"},
    {0x80, "lock_rc"},
    {0x100, "lock_host"},
    {0x40, "lock_smb"},
    {0x200, "lock_exports"},
    {0x400, "lock_nw"},
    {0x1000, "lock_apple"},
    {0x2000, "lock_snmp"},
    {0x4000, "lock_win"},
    {0x8000, "lock_tapebkp"},
    {0x10000, "lock_connect"},
    {0x20000, "lock_usbidmap"},
    {0x40000, "lock_duseruid"},
    {0x80000, "lock_dusergid"},
    {0x100000, "lock_fstab"},
    {0x200000, "lock_hotswap"},
    {0x400000, "lock_space"},
    {0x800000, "lock_ttys1"},
    {0x1000000, "lock_srvmgr"},
    {0x2000000, "lock_tarnmount"},
    {0x4000000, "lock_lunbkptask"},
    {0x8000000, "lock_lunbkp_env"},
    {0x10000000, "lock_pkg"},
    {0x20000000, "lock_ftp_currlog"},
    {0x40000000, "lock_sshd_refernce"},
    {0x80000000, "lock_sftp_currlog"},
};

// The file of table bit 0x800 as seen from inside the appliance root.
const char kSettingsLock[] = "/tmp/lock/lock_tarninfo";

// Joins a result and the current error code so that a failure can be compared as one string.
std::string outcome(int result) {
    return std::to_string(result) + " " + filetest::error_code();
}

class LockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!filetest::ApplianceRoot::available()) {
            GTEST_SKIP() << "the appliance root needs root (chroot)";
        }
    }
    /* Creates the lock directory and files inside the root. */
    void prepare() {
        // TLIBCFileLockCheckDir gives 0 once the lock directory and its files exist.
        ASSERT_EQ("0", root_.run([] { return std::to_string(TLIBCFileLockCheckDir()); }));
    }
    filetest::ApplianceRoot root_;
};

TEST_F(LockTest, CreatesTheLockDirectoryAndEveryLockFile) {
    EXPECT_EQ("0 0", root_.run([] {
        // The first lock creates /tmp/lock with mode 0755 holding one file per table entry.
        // Comparing it with the sorted names shows there are no other files.
        int locked = TLIBCFileLock(0x806, 0);
        return std::to_string(locked) + " " + std::to_string(TLIBCFileUnlock(0x800));
    }));
    struct stat status {};
    ASSERT_EQ(0, stat(root_.host("/tmp/lock").c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0755u, status.st_mode & 07777);
    std::vector<std::string> names;
    for (const auto &entry : kTable) {
        names.push_back(entry.second);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, filetest::entries(root_.host("/tmp/lock")));
}

TEST_F(LockTest, EachSelectorBitLocksItsOwnFile) {
    prepare();
    std::string expected;
    for (const auto &entry : kTable) {
        expected += entry.second + " ";
    }
    EXPECT_EQ(expected, root_.run([] {
        std::string locked;
        for (const auto &entry : kTable) {
            // Each table bit is locked alone. Every table file is then probed, so the expected
            // string lists each name once, in table order, only if a bit holds just its own file.
            if (TLIBCFileLock(entry.first | TLIBC_LOCK_EX | TLIBC_LOCK_NB, 0) != 0) {
                return "lock " + std::to_string(entry.first) + " failed";
            }
            for (const auto &other : kTable) {
                if (filetest::locked_elsewhere("/tmp/lock/" + other.second)) {
                    locked += other.second + " ";
                }
            }
            // Released before the next bit, so later probes never see this hold.
            TLIBCFileUnlock(entry.first);
        }
        return locked;
    }));
}

TEST_F(LockTest, WalksTheTableInItsOrder) {
    prepare();
    filetest::OpenObserver observer(root_.host("/tmp/lock"));
    EXPECT_EQ("0 0", root_.run([] {
        // 0xFFFFFFF6 has every table bit set, since all of them are 0x10 or above. The opens must
        // follow the table order, such as lock_smb after lock_host, not the numeric order of the
        // bits.
        return std::to_string(TLIBCFileLock(0xFFFFFFF6u, 0)) + " " +
               std::to_string(TLIBCFileUnlock(0xFFFFFFF0u));
    }));
    std::vector<std::string> order;
    for (const auto &entry : kTable) {
        order.push_back(entry.second);
    }
    EXPECT_EQ(order, observer.opened());
}

TEST_F(LockTest, NestedHoldsReleaseOnTheLastUnlock) {
    prepare();
    EXPECT_EQ("0 0 held free", root_.run([] {
        // Both locks return 0 and count as two holds. The first unlock leaves the file held and
        // the second frees it.
        std::string seen =
            std::to_string(TLIBCFileLock(0x806, 0)) + " " + std::to_string(TLIBCFileLock(0x806, 0));
        TLIBCFileUnlock(0x800);
        seen += filetest::locked_elsewhere(kSettingsLock) ? " held" : " free";
        TLIBCFileUnlock(0x800);
        seen += filetest::locked_elsewhere(kSettingsLock) ? " held" : " free";
        return seen;
    }));
}

TEST_F(LockTest, SharedHoldThenExclusiveRequestFailsAtOnce) {
    prepare();
    // The request also names the settings lock, which comes first in the table: one open of
    // its file shows that no second attempt was made.
    filetest::OpenObserver observer(root_.host(kSettingsLock));
    // Trace: 0x45 holds lock_smb (bit 0x40). The request 0x846 also names 0x40 and fails at once
    // with -1 and code 0x0400, despite its timeout of 5. A single unlock of 0x40 then frees
    // lock_smb, so the failed request added no hold, and the settings lock is free afterwards.
    EXPECT_EQ("0|-1 0x0400|smb held|settings free", root_.run([] {
        std::string seen = std::to_string(TLIBCFileLock(0x45, 0));
        seen += "|" + outcome(TLIBCFileLock(0x846, 5));
        seen += filetest::locked_elsewhere("/tmp/lock/lock_smb") ? "|smb held" : "|smb free";
        TLIBCFileUnlock(0x40);
        seen += filetest::locked_elsewhere("/tmp/lock/lock_smb") ? " twice" : "";
        return seen +
               (filetest::locked_elsewhere(kSettingsLock) ? "|settings held" : "|settings free");
    }));
    // The attempt's own open and the final probe: no second attempt.
    EXPECT_EQ(2u, observer.opened().size());
}

TEST_F(LockTest, TimeOutOfTwoSecondsMakesFortyOneAttempts) {
    prepare();
    filetest::Gate held;
    filetest::Gate release;
    // The holder child takes the settings lock, opens held, and keeps the lock until release is
    // opened.
    filetest::Child holder(
        [&] {
            int result = TLIBCFileLock(0x806, 0);
            held.open();
            release.wait();
            return std::to_string(result);
        },
        root_.host(""));
    held.wait();
    filetest::OpenObserver observer(root_.host(kSettingsLock));
    // The two-second request on the held lock fails with code 0x0400 after 41 opens of the
    // settings lock file.
    EXPECT_EQ("-1 0x0400", root_.run([] { return outcome(TLIBCFileLock(0x806, 2)); }));
    EXPECT_EQ(41u, observer.opened().size());
    release.open();
    EXPECT_EQ("0", holder.result());
}

TEST_F(LockTest, WaiterGetsTheLockWhenTheHolderReleases) {
    prepare();
    filetest::Gate held;
    filetest::Gate release;
    filetest::Child holder(
        [&] {
            int result = TLIBCFileLock(0x806, 0);
            held.open();
            release.wait();
            return std::to_string(result) + " " + std::to_string(TLIBCFileUnlock(0x800));
        },
        root_.host(""));
    held.wait();
    filetest::OpenObserver observer(root_.host(kSettingsLock));
    // A 60-second request that keeps retrying while the holder waits at its gate.
    filetest::Child waiter([] { return outcome(TLIBCFileLock(0x806, 60)); }, root_.host(""));
    // Three opens of the file mean the waiter has retried at least twice before the holder lets
    // go.
    observer.wait_for(3); // the waiter has failed at least twice
    release.open();
    EXPECT_EQ("0 0", holder.result());
    // Only the leading "0 " is checked, so the error code that follows does not matter.
    EXPECT_EQ(0, waiter.result().find("0 ")) << "the waiter obtained the lock";
}

TEST_F(LockTest, ChildClosesInheritedLocksWithoutReleasingThem) {
    prepare();
    EXPECT_EQ("0|-1 0x0400|held", root_.run([] {
        std::string seen = std::to_string(TLIBCFileLock(0x806, 0));
        // The child closes the lock descriptors it inherited and then asks for the lock itself. It
        // gets -1 with code 0x0400 because the parent still holds the lock, and the parent's hold
        // survives the child's exit.
        seen += "|" + filetest::run_in_child([] {
                    TLIBCFileCloseLock();
                    // Without the inherited hold count the child must really ask for the lock.
                    return outcome(TLIBCFileLock(0x806, 0));
                });
        return seen + (filetest::locked_elsewhere(kSettingsLock) ? "|held" : "|free");
    }));
}

} // namespace
