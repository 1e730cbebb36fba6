// The tarnsched tool in the emulated appliance: the task table with next run times, one task
// shown, edits, enabling and disabling, deletion, power times, and clear errors for bad input.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "sim_root.h"

namespace {

// Runs the installed tarnsched binary inside a fresh emulated appliance. Each test starts with an
// empty crontab and empty device files.
class Tool : public testing::Test {
  protected:
    // require_root may mark the test skipped, and then nothing is installed. The early return
    // keeps SetUp from working on a root that is not there.
    void SetUp() override {
        tarnsim::require_root();
        if (IsSkipped()) {
            return;
        }
        root_.install(tarnsim::build_dir() / "bin/tarnsched", "/usr/bin/tarnsched");
        root_.mkdir("/usr/tarn/etc");
        // The power controller's stand-ins: they record what they are handed.
        root_.write("/dev/tarn_bios", "");
        root_.write("/dev/ttyS1", "");
        // With an empty crontab, each test can compare the whole file against only the lines the
        // tool writes.
        root_.write("/etc/crontab", "");
    }
    // args is taken by value so the binary path can be put in front of it. TZ=UTC fixes the time
    // zone the tool works in, so printed times match the times given.
    tarnsim::RunResult tool(std::vector<std::string> args) const {
        args.insert(args.begin(), "/usr/bin/tarnsched");
        return root_.run(args, {.cwd = "", .env = {"TZ=UTC"}});
    }
    tarnsim::SimRoot root_;
};

// Creates a daily task, a disabled weekly task with hourly repeats, a once task dated in the past,
// and a power-on entry. These get ids 1, 2, 3 and a power id.
TEST_F(Tool, ListsShowsEditsAndDeletes) {
    ASSERT_EQ(
        0,
        tool({"create", "--name", "nightly backup", "--cmd", "echo hi", "--at", "02:30"}).status);
    ASSERT_EQ(0, tool({"create", "--cmd", "true", "--type", "weekly", "--week", "0100010", "--at",
                       "08:00", "--repeat", "3", "--until", "17", "--disabled"})
                     .status);
    ASSERT_EQ(0,
              tool({"create", "--cmd", "true", "--type", "once", "--date", "2013-05-01"}).status);
    // A power entry gets an id made from its days and time, not the next small id. So it lists
    // after the general tasks.
    ASSERT_EQ(0, tool({"create", "--power", "on", "--at", "07:30"}).status);
    tarnsim::RunResult list = tool({"list"});
    ASSERT_EQ(0, list.status) << list.err;
    // Next run dates are matched only by pattern because they depend on today's date. The past
    // once task shows N/A.
    const std::regex table(
        "ID +STATE +TYPE +NEXT RUN +SCHEDULE +NAME\n"
        "1 +enabled +daily +\\d{4}-\\d\\d-\\d\\d 02:30 +02:30 +nightly backup\n"
        "2 +disabled +weekly +\\d{4}-\\d\\d-\\d\\d 08:00 +08:00 every 3h to 17:59 week 0100010 "
        "+Task 2\n"
        "3 +enabled +once +N/A +00:00 on 2013-05-01 +Task 3\n"
        "71270730 +enabled +daily +\\d{4}-\\d\\d-\\d\\d 07:30 +07:30 +Poweron task 0\n");
    EXPECT_TRUE(std::regex_match(list.out, table)) << list.out;
    // Only enabled general tasks get a line. Disabled task 2 and the power-on entry have none. The
    // once task on 2013-05-01 at 00:00 becomes minute 0, hour 0, day 1, month 5.
    EXPECT_EQ("30\t2\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n"
              "0\t0\t1\t5\t*\troot\t/tmp/tarnschedtask --run id=3\n",
              root_.read("/etc/crontab"));

    tarnsim::RunResult show = tool({"show", "2"});
    EXPECT_EQ(0, show.status);
    EXPECT_NE(show.out.find("state:     disabled\n"), std::string::npos) << show.out;
    ASSERT_EQ(0, tool({"enable", "2"}).status);
    // Only the fields given are changed. Enabling task 2 adds its repeat hours 8, 11, 14 and 17 on
    // weekdays 1 and 5, from --week 0100010.
    ASSERT_EQ(0, tool({"edit", "1", "--at", "03:15", "--name", "renamed"}).status);
    EXPECT_EQ("15\t3\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n"
              "0\t8,11,14,17\t*\t*\t1,5\troot\t/tmp/tarnschedtask --run id=2\n"
              "0\t0\t1\t5\t*\troot\t/tmp/tarnschedtask --run id=3\n",
              root_.read("/etc/crontab"));
    // A missing task gives exit status 1, while usage errors give 2.
    ASSERT_EQ(0, tool({"delete", "2"}).status);
    tarnsim::RunResult gone = tool({"show", "2"});
    EXPECT_EQ(1, gone.status);
    EXPECT_EQ("tarnsched: no task 2\n", gone.err);
    EXPECT_EQ(1, tool({"delete", "2"}).status);
    // Runs task 1's command at once and prints the numeric status the library reports.
    tarnsim::RunResult run = tool({"run", "1"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("task 1: status 3\n", run.out);
}

TEST_F(Tool, BadInputGetsAClearErrorAndChangesNothing) {
    ASSERT_EQ(0, tool({"create", "--cmd", "true"}).status);
    const std::string file = root_.read("/usr/tarn/etc/scheduled_tasks");
    const std::string crontab = root_.read("/etc/crontab");
    // Each case holds the arguments, the expected exit status and a piece of the expected stderr.
    // "24:00" shows that hours stop at 23, "7" that --at needs both hour and minute, and the
    // 16384-character command that --cmd has a length limit.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{"create", "--cmd", "true", "--at", "24:00"}, 2, "bad value for --at: \"24:00\""},
        {{"create", "--cmd", "true", "--at", "7"}, 2, "bad value for --at: \"7\""},
        {{"create", "--cmd", "true", "--date", "2020-13-01"}, 2, "bad value for --date"},
        {{"create", "--cmd", "true", "--week", "11"}, 2, "bad value for --week"},
        {{"create", "--cmd", "true", "--type", "hourly"}, 2, "bad value for --type"},
        {{"create", "--cmd", "true", "--name", "two\nlines"}, 2, "bad value for --name"},
        {{"create", "--cmd", std::string(16384, 'x')}, 2, "bad value for --cmd"},
        {{"create", "--colour", "red"}, 2, "unknown option --colour"},
        {{"create", "--at"}, 2, "option --at needs a value"},
        {{"create", "--name", "x"}, 2, "a task needs a command"},
        {{"edit", "1", "--repeat", "-1"}, 2, "bad value for --repeat"},
        {{"edit", "9", "--at", "01:00"}, 1, "no task 9"},
        {{"show", "x1"}, 2, "usage:"},
        {{"frobnicate"}, 2, "usage:"},
    };
    for (const auto &c : cases) {
        // Names the subcommand and its first argument, so a failing case can be found in the
        // output.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const tarnsim::RunResult r = tool(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checked after every case, so a partial write by a refused command shows up.
        EXPECT_EQ(file, root_.read("/usr/tarn/etc/scheduled_tasks"));
        EXPECT_EQ(crontab, root_.read("/etc/crontab"));
    }
}

} // namespace
