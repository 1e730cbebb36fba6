// Disk check mode (-d) through the real updater in the emulated appliance: in the network
// installation environment, the package in a directory against the system on the disk's root
// partition (a real ext2 image on /dev/sda1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include "e2e_support.h"

namespace {

using e2e::installed_release;
using e2e::KeyValues;
using e2e::logged;
using e2e::package_release;
using e2e::with;

const std::string &kLine = e2e::kSourcePosition;

class DiskCheck : public e2e::UpdaterAppliance {
  protected:
    void SetUp() override {
        e2e::UpdaterAppliance::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::filesystem::remove(root_.host("/initrd"));
    }

    std::filesystem::path scratch() const { return root_.root().parent_path(); }

    /* The disk's root partition holding an installed system of that version, or nothing. */
    void attach_disk(const std::optional<KeyValues> &version) {
        const std::filesystem::path tree = scratch() / "disk-root";
        std::filesystem::create_directories(tree / "etc.defaults");
        if (version) {
            write_host(tree / "etc.defaults/tarninfo.conf",
                       e2e::key_value_text({{"unique", e2e::kModel}}));
            write_host(tree / "etc.defaults/VERSION", e2e::key_value_text(*version));
        }
        const std::filesystem::path image = scratch() / "sda1.img";
        tarnsim::SimRoot::make_ext2_image(image, 2048, tree);
        root_.add_image("/dev/sda1", image);
    }

    tarnsim::RunResult check_disk() const { return run_updater({"-d", e2e::kUpdaterDir}); }

  private:
    static void write_host(const std::filesystem::path &path, const std::string &text) {
        std::ofstream(path) << text;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
    }
};

TEST_F(DiskCheck, OnAnInstalledSystemIsABadParameter) {
    root_.mkdir("/initrd");
    attach_disk(installed_release());
    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, kLine + "Bad parameters: is network install: 0"))
        << testing::PrintToString(e2e::messages_of(r));
    EXPECT_FALSE(logged(r, ".*mount.*"));
}

TEST_F(DiskCheck, WithoutRootDeviceGives5) {
    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(logged(r, kLine + "fail to mount root partition at /tmpRoot"));
}

TEST_F(DiskCheck, DiskWithoutReadableSystemPasses) {
    attach_disk(std::nullopt);
    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(logged(r, kLine + "fail to read company in /tmpRoot//etc.defaults/tarninfo.conf"));
}

// A FIFO where the disk's defaults file should be (nobody writes to it) counts as an unreadable
// system instead of stalling the check; a FIFO as the package's VERSION file as a missing one.
TEST_F(DiskCheck, FifoAsDefaultsFileCountsAsUnreadableSystem) {
    const std::filesystem::path tree = scratch() / "disk-root";
    std::filesystem::create_directories(tree / "etc.defaults");
    ASSERT_EQ(mkfifo((tree / "etc.defaults/tarninfo.conf").c_str(), 0644), 0);
    const std::filesystem::path image = scratch() / "sda1.img";
    tarnsim::SimRoot::make_ext2_image(image, 2048, tree);
    root_.add_image("/dev/sda1", image);

    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(logged(r, kLine + "fail to read company in /tmpRoot//etc.defaults/tarninfo.conf"));
}

TEST_F(DiskCheck, FifoAsPackageVersionFileGives7InTime) {
    attach_disk(installed_release());
    std::filesystem::remove(root_.host(e2e::kPackageVersion));
    ASSERT_EQ(mkfifo(root_.host(e2e::kPackageVersion).c_str(), 0644), 0);
    EXPECT_EQ(check_disk().status, 7);
}

struct DiskCase {
    const char *name;
    KeyValues disk;
    int status;
    const char *logLine; /* whole message after "file:line " */
};

void PrintTo(const DiskCase &c, std::ostream *out) {
    *out << c.name;
}

class DiskGate : public DiskCheck, public testing::WithParamInterface<DiskCase> {};

TEST_P(DiskGate, ExitsWithTheGateResult) {
    const DiskCase &c = GetParam();
    attach_disk(c.disk);
    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(logged(r, kLine + e2e::regex_escape(c.logLine)))
        << testing::PrintToString(e2e::messages_of(r));
}

INSTANTIATE_TEST_SUITE_P(
    DiskCheckMode, DiskGate,
    testing::Values(
        DiskCase{"SameBuildPasses", with(installed_release(), "buildnumber", "1100"), 0,
                 "orgBuildNumber = 1100, newBuildNumber=1100"},
        DiskCase{"NewerBuildOnDiskGives10", with(installed_release(), "buildnumber", "1200"), 10,
                 "orgBuildNumber = 1200, newBuildNumber=1100"},
        DiskCase{"MajorOneOnDiskGives13", with(installed_release(), "majorversion", "1"), 13,
                 "orgMajorVersion=1, patch version: 4"},
        // The disk is reinstalled, so an old release on it needs no intermediate update.
        DiskCase{"Release20OnDiskPasses",
                 with(with(installed_release(), "majorversion", "2"), "minorversion", "0"), 0,
                 "orgBuildNumber = 1000, newBuildNumber=1100"}),
    e2e::CaseName());

TEST_F(DiskCheck, BadPackageGivesItsCode) {
    attach_disk(installed_release());
    write_package(with(package_release(), "unique", std::nullopt));
    EXPECT_EQ(check_disk().status, 9);
    write_package({});
    tarnsim::RunResult r = check_disk();
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(logged(r, kLine + e2e::regex_escape("the file [" + e2e::kPackageVersion + "]")));
}

// The disk gate accepts a package of the build already on the disk; the update itself refuses
// the same package over a running system of that build.
TEST_F(DiskCheck, SameBuildPassesTheDiskGateButNotTheUpdate) {
    const KeyValues sameBuild = with(installed_release(), "buildnumber", "1100");
    attach_disk(sameBuild);
    write_installed(sameBuild);
    tarnsim::RunResult disk = check_disk();
    EXPECT_EQ(disk.status, 0) << testing::PrintToString(e2e::messages_of(disk));
    EXPECT_TRUE(std::regex_search(root_.read("/var/log/tarnupdate.log"),
                                  std::regex("\tUpgrade from version 4\\.2\\.0\\.1100 to version "
                                             "4\\.3\\.0\\.1100\n")));

    tarnsim::RunResult update = run_updater();
    expect_analysis_failure(update, 10, "error_version", "");
    EXPECT_TRUE(logged(update, kLine + "orgBuildNumber = 1100, newBuildNumber=1100"));
}

} // namespace
