// Helpers of the appliance settings, run in an appliance root of their own so that their
// fixed paths ("/etc/tarninfo.conf", "/etc.defaults/tarninfo.conf", "/tmp/...") are the
// test's files.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "file_test_support.h"
#include "tarnsdk/file.h"

namespace {

// Each test puts files into root_ and runs its body inside that root through run(), comparing the
// string the body returns. SetUp skips the test when ApplianceRoot::available() is false.
class ApplianceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!filetest::ApplianceRoot::available()) {
            GTEST_SKIP() << "the appliance root needs root (chroot)";
        }
    }
    filetest::ApplianceRoot root_;
};

TEST_F(ApplianceTest, InfoSetKeyValueWritesQuotedUnderTheSettingsLock) {
    root_.write("/etc/tarninfo.conf", "hostname=\"old\"\nmaxdisks=\"4\"\n");
    // The lock probe runs right after the write returns; "free" shows the settings lock is not
    // left held by TLIBCINFOSetKeyValue.
    EXPECT_EQ("0 free", root_.run([] {
        int result = TLIBCINFOSetKeyValue("hostname", "new name");
        bool held = filetest::locked_elsewhere("/tmp/lock/lock_tarninfo");
        return std::to_string(result) + (held ? " held" : " free");
    }));
    // The new value is written in quotes in place of the old one, and the maxdisks line is
    // unchanged.
    EXPECT_EQ("hostname=\"new name\"\nmaxdisks=\"4\"\n", root_.read("/etc/tarninfo.conf"));
    // A null key gives -1 and error code 0x0D00.
    EXPECT_EQ("-1 0x0D00", root_.run([] {
        int result = TLIBCINFOSetKeyValue(nullptr, "x");
        return std::to_string(result) + " " + filetest::error_code();
    }));
}

TEST_F(ApplianceTest, CopyKeyValueToTmpAndReadItBack) {
    root_.write("/etc/tarninfo.conf", "model=\"TN-200\"\n");
    // Trace: copying "model" gives 0 and copying "absent" gives -1. Reading back with 16 bytes
    // gives TN-200, and with 4 bytes gives "TN-", three characters plus the terminator. Reading
    // "absent" gives -1.
    EXPECT_EQ("0 -1 TN-200 TN- -1", root_.run([] {
        std::string seen = std::to_string(TLIBCINFOCopyKeyValToTmp("model"));
        seen += " " + std::to_string(TLIBCINFOCopyKeyValToTmp("absent"));
        char value[16];
        TLIBCINFOGetKeyValFromTmp(value, sizeof(value), "model");
        seen += " " + std::string(value);
        TLIBCINFOGetKeyValFromTmp(value, 4, "model");
        seen += " " + std::string(value);
        return seen + " " + std::to_string(TLIBCINFOGetKeyValFromTmp(value, 4, "absent"));
    }));
    EXPECT_EQ("TN-200", root_.read("/tmp/model")) << "written without a line end";
    EXPECT_EQ(1, TLIBCFileExist(root_.host("/tmp/model").c_str()));
    // No file named model.tmp is left behind once the copy is done.
    EXPECT_EQ(0, TLIBCFileExist(root_.host("/tmp/model.tmp").c_str()));
}

TEST_F(ApplianceTest, KeysThatAreNotPlainFileNamesAreRefused) {
    root_.write("/etc/tarninfo.conf", "a=1\n");
    // "../etc/passwd", ".." and "a/b" are each refused with -1 and code 0x0D00, by both the copy
    // and the read.
    EXPECT_EQ("-1 0x0D00 -1 0x0D00 -1 0x0D00", root_.run([] {
        char value[8];
        std::string seen = std::to_string(TLIBCINFOCopyKeyValToTmp("../etc/passwd"));
        seen += " " + filetest::error_code();
        seen += " " + std::to_string(TLIBCINFOCopyKeyValToTmp(".."));
        seen += " " + filetest::error_code();
        seen += " " + std::to_string(TLIBCINFOGetKeyValFromTmp(value, 8, "a/b"));
        return seen + " " + filetest::error_code();
    }));
}

TEST_F(ApplianceTest, ModelCapabilitiesAreReadOnceAndCached) {
    // Trace: maxdisks is 8, and "YES" counts as yes in any case. support_usb_volume "no", "yesss",
    // "yes!" and an absent key all give 0, so the whole value must be yes.
    root_.write("/etc.defaults/tarninfo.conf",
                "maxdisks=\"8\"\nminidock=\"YES\"\nsupport_usb_volume=\"no\"\nlong=\"yesss\"\n"
                "bang=\"yes!\"\n");
    EXPECT_EQ("8 1 0 1 0 0 0 | 8 1 0", root_.run([] {
        std::string seen = std::to_string(TLIBCConfMaxDisksGet()) + " " +
                           std::to_string(TLIBCConfIsMinidock()) + " " +
                           std::to_string(TLIBCConfSupportUsbVolume()) + " " +
                           std::to_string(TLIBCConfDefaultIsYes("minidock")) + " " +
                           std::to_string(TLIBCConfDefaultIsYes("long")) + " " +
                           std::to_string(TLIBCConfDefaultIsYes("bang")) + " " +
                           std::to_string(TLIBCConfDefaultIsYes("absent"));
        // The factory file changes (inside the root): the cached answers stay.
        tarntest::write_file("/etc.defaults/tarninfo.conf", "maxdisks=2\nminidock=no\n");
        // The same 8 1 0 comes back after the rewrite, so the first answers were cached.
        return seen + " | " + std::to_string(TLIBCConfMaxDisksGet()) + " " +
               std::to_string(TLIBCConfIsMinidock()) + " " +
               std::to_string(TLIBCConfSupportUsbVolume());
    }));
}

TEST_F(ApplianceTest, MaxDisksWithoutTheKeyIsZero) {
    root_.write("/etc.defaults/tarninfo.conf", "other=1\n");
    EXPECT_EQ("0", root_.run([] { return std::to_string(TLIBCConfMaxDisksGet()); }));
}

TEST_F(ApplianceTest, CapabilitiesFromTheKeyValueTool) {
    // The tool script needs a shell inside the root; without one the test is skipped.
    if (!root_.install_shell()) {
        GTEST_SKIP() << "no static shell (busybox-static) on this machine";
    }
    // Stand-in of the appliance tool: prints the value of the key (argument 2) in the file
    // (argument 1) without its quotes.
    root_.write("/bin/get_key_value",
                "#!/bin/sh\n"
                "while IFS= read -r line; do\n"
                "  case \"$line\" in \"$2=\"*) v=\"${line#*=}\"; v=\"${v#\\\"}\";"
                " echo \"${v%\\\"}\"; exit 0;; esac\n"
                "done < \"$1\"\n");
    // chmod goes through the host path so that the script can be executed inside the root.
    chmod(root_.host("/bin/get_key_value").c_str(), 0755);
    root_.write(
        "/etc.defaults/tarninfo.conf",
        "supportraid=\"yes\"\nsupportraidgroup=\"no\"\nsupport_ubifs_volume=\"YESTERDAY\"\n");
    // Through the tool, "YESTERDAY" for support_ubifs_volume answers 1. The rewrite does not
    // change the three answers, so they are cached too.
    EXPECT_EQ("1 0 1 | 1 0 1", root_.run([] {
        std::string seen = std::to_string(TLIBCConfSupportRaid()) + " " +
                           std::to_string(TLIBCConfSupportRaidGroup()) + " " +
                           std::to_string(TLIBCConfSupportUbifsVolume());
        tarntest::write_file("/etc.defaults/tarninfo.conf",
                             "supportraid=no\nsupportraidgroup=yes\n");
        return seen + " | " + std::to_string(TLIBCConfSupportRaid()) + " " +
               std::to_string(TLIBCConfSupportRaidGroup()) + " " +
               std::to_string(TLIBCConfSupportUbifsVolume());
    }));
}

TEST_F(ApplianceTest, CapabilityToolMissingAnswersNo) {
    root_.write("/etc.defaults/tarninfo.conf", "supportraid=yes\n");
    // This test writes no /bin/get_key_value into the root, so even supportraid=yes answers 0.
    EXPECT_EQ("0", root_.run([] { return std::to_string(TLIBCConfSupportRaid()); }));
}

} // namespace
