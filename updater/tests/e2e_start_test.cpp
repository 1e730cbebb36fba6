// The start steps every run goes through, and the command line, seen from outside: the real
// updater binary in the emulated appliance.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "sim_root.h"

namespace {

using e2e::logged;

// A bare appliance: only the updater, an info file and "/initrd", with no version files, partition
// table or package. Every test here passes -h or a bad option, so only the steps before option
// handling are exercised.
class UpdaterStart : public ::testing::Test {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        // When require_root has marked the test skipped, no files are written into the simulated
        // root.
        if (IsSkipped()) {
            return;
        }
        e2e::install_updater(root_);
        root_.write("/etc.defaults/tarninfo.conf",
                    "unique=\"tarn_x86_test\"\nsupport_emmc_boot=\"no\"\n");
        root_.mkdir("/initrd");
    }

    // args arrives as a copy, so the program path can be put in front as the first element without
    // touching the caller's vector.
    tarnsim::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), e2e::kUpdater);
        return root_.run(args, {});
    }

    tarnsim::SimRoot root_;
};

TEST_F(UpdaterStart, HelpPrintsBannerAndSevenUsageLinesAfterTheStartSteps) {
    tarnsim::RunResult r = run({"-h"});
    EXPECT_EQ(r.status, 0);
    const std::string usage =
        "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p "
        "version file]] [-d vol]\n"
        " -g: for group update\n"
        " -c: Do configuration upgrade\n"
        " -p: version file path for '-c' option \n"
        " -v: specify an avaible volume for upgrade task.\n"
        " -x: decompress hda1.tgz to TarnUpgrade.tar, default to mv hda1.tgz to "
        "TarnUpgrade.tar.gz\n"
        " -d: specify an upd@ter path and check version of system on disk.\n";
    // The first output line is a banner whose text is not checked; the comparison takes everything
    // after the first newline. If there were no newline, npos + 1 wraps to 0 and the whole output
    // would be compared.
    ASSERT_GT(r.out.size(), usage.size());
    size_t bannerEnd = r.out.find('\n');
    EXPECT_EQ(r.out.substr(bannerEnd + 1), usage);
    // The start steps run before option parsing, so even -h writes the phase A progress record and
    // the update log's start line.
    EXPECT_EQ(root_.read("/tmp/update.progress"), "A:0:      ");
    EXPECT_TRUE(std::regex_match(root_.read("/var/log/tarnupdate.log"),
                                 std::regex(e2e::kLogLinePrefix + "Start of the update...\n")));
    EXPECT_TRUE(logged(r, R"(\S+\.cpp:\d+ Start of the updater\.\.\.)"));
}

TEST_F(UpdaterStart, UnknownOptionLogsQuestionMarkAndExits255) {
    tarnsim::RunResult r = run({"-z"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(\S+\.cpp:\d+ updater: invalid option \[\?\])"));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "A:0:      ");
}

TEST_F(UpdaterStart, MissingOptionArgumentIsAnInvalidOption) {
    tarnsim::RunResult r = run({"-v"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(\S+\.cpp:\d+ updater: invalid option \[\?\])"));
}

// The file is written over without being shortened: "P:-21:" plus six blanks is 12 bytes, "A:0:"
// plus six blanks is 10, so two blanks of the old record remain.
TEST_F(UpdaterStart, ProgressRecordOverwritesLongerOneInPlace) {
    root_.write("/tmp/update.progress", "P:-21:      ");
    EXPECT_EQ(run({"-h"}).status, 0);
    EXPECT_EQ(root_.read("/tmp/update.progress"), "A:0:        ");
}

// At exactly 10000 bytes the old log is kept and the start line appended after it. At 10001 it is
// emptied first, so only the start line remains.
TEST_F(UpdaterStart, UpdateLogIsEmptiedOnlyWhenLargerThan10000Bytes) {
    const std::regex startLine(e2e::kLogLinePrefix + "Start of the update...\n");
    for (size_t size : {size_t{10000}, size_t{10001}}) {
        std::string old(size - 1, 'x');
        old += '\n';
        root_.write("/var/log/tarnupdate.log", old);
        ASSERT_EQ(run({"-h"}).status, 0);
        std::string log = root_.read("/var/log/tarnupdate.log");
        if (size == 10000) {
            ASSERT_EQ(log.substr(0, size), old);
            EXPECT_TRUE(std::regex_match(log.substr(size), startLine));
        } else {
            EXPECT_TRUE(std::regex_match(log, startLine)) << log.size();
        }
    }
}

// SetUp creates nothing at that proc path, so the open fails and is logged at error priority.
TEST_F(UpdaterStart, UnreadableUsbBootFlagCountsAsNotUsbBoot) {
    tarnsim::RunResult r = run({"-h"});
    EXPECT_TRUE(
        logged(r, R"(TARNIsUsbBoot\(\d+\): failed to open /proc/sys/kernel/tarn_dyn_module)"));
}

} // namespace
