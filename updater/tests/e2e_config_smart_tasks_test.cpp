// Disk self-tests of old releases become tasks of the task store: the list file, the crontab
// and the tasks as the task tool shows them after one configuration-mode run.
#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCrontab;
using e2e_config::kOldVersion;
using e2e_config::logged;

// The old releases' self-test list holds one line per test, with tab-separated fields: disk, test
// type, day bits in hexadecimal, and hour:minute. The migration deletes the file.
const char *const kSmartList = "/usr/tarn/etc/smarttasks.info";
const char *const kTool = "/usr/bin/tarnsched";

class SmartTasks : public e2e_config::ConfigAppliance {
  protected:
    // The base SetUp installs the updater and the settings first. The task tool is added on top,
    // with a crontab that has two drive-tool lines around an unrelated backup job.
    void SetUp() override {
        ConfigAppliance::SetUp();
        root_.install(tarnsim::build_dir() / "bin/tarnsched", kTool);
        root_.write(kCrontab, "0\t3\t*\t*\t*\troot\t/usr/tarn/bin/smartctl -t short /dev/sda\n"
                              "0 4 * * * root /usr/bin/backup\n"
                              "0\t5\t*\t*\t1\troot\t/usr/tarn/bin/smartctl -t long /dev/sdb\n");
    }
    // With build 3134 as the old release, the run includes the migration of self-tests.
    tarnsim::RunResult migrate() {
        write_old_version("3134");
        return run_config("before_service_start", kOldVersion);
    }
    // TZ=UTC makes the tool print next run times in the same hours as the schedule. A failed show
    // returns a marker instead of output, so the failure message names the missing task.
    std::string show(const std::string &id) {
        tarnsim::RunResult r = root_.run({kTool, "show", id}, {.cwd = "", .env = {"TZ=UTC"}});
        return r.status == 0 ? r.out : "(no task " + id + ")";
    }
};

TEST_F(SmartTasks, EveryListLineBecomesATaskAndTheDriveToolLinesGo) {
    root_.write(kSmartList, "sda\tquick\t7f\t3:30\n"
                            "sdb\textend\t2a\t22:05\n"
                            "sdq\tquick\t1\t0:00\n");
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(root_.exists(kSmartList));
    // The drive-tool lines go, the remaining job keeps its place, and the new task lines follow
    // it. Day bits 7f give every day (*). 2a is 0101010 in binary, which gives days 1, 3 and 5. 1
    // gives day 0.
    EXPECT_EQ(root_.read(kCrontab), "0 4 * * * root /usr/bin/backup\n"
                                    "30\t3\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n"
                                    "5\t22\t*\t*\t1,3,5\troot\t/tmp/tarnschedtask --run id=2\n"
                                    "0\t0\t*\t*\t0\troot\t/tmp/tarnschedtask --run id=3\n");
    const std::regex first("id: +1\nname: +Test on disk 1\nstate: +enabled\ntype: +daily\n"
                           "schedule: +03:30\nnext run: +\\d{4}-\\d\\d-\\d\\d 03:30\nowner: +0\n"
                           "command: +/usr/tarn/bin/tarn_smart_test --type=quick --disk=sel sda\n");
    EXPECT_TRUE(std::regex_match(show("1"), first)) << show("1");
    const std::regex second(
        "id: +2\nname: +Test on disk 2\nstate: +enabled\ntype: +weekly\n"
        "schedule: +22:05 week 0101010\nnext run: +\\d{4}-\\d\\d-\\d\\d 22:05\n"
        "owner: +0\n"
        "command: +/usr/tarn/bin/tarn_smart_test --type=extend --disk=sel sdb\n");
    EXPECT_TRUE(std::regex_match(show("2"), second)) << show("2");
    // Disk letters count from a. q is the seventeenth letter, so sdq is disk 17.
    EXPECT_NE(show("3").find("name:      Test on disk 17\n"), std::string::npos) << show("3");
    const std::string tasks = root_.read("/usr/tarn/etc/scheduled_tasks");
    EXPECT_NE(tasks.find("TARN.TWS.TaskScheduler.SMART"), std::string::npos);
    EXPECT_NE(tasks.find("#smart:smart_desc_extend_sel#"), std::string::npos);
}

// The lines are rejected in turn for an hour of 25, a disk name with a semicolon, day bits of
// zero, and only one field. Only the semicolon line's log message is checked.
TEST_F(SmartTasks, BadLinesAreSkippedAndLogged) {
    root_.write(kSmartList, "sda\tquick\t7f\t25:00\n"
                            "sda;reboot\tquick\t7f\t3:00\n"
                            "sdb\tquick\t0\t3:00\n"
                            "sdc\n"
                            "sdd\tquick\t7f\t1:15\n");
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_smart_tasks_step\.cpp:\d+ Skip bad line of )"
                          R"(/usr/tarn/etc/smarttasks\.info: sda;reboot\tquick\t7f\t3:00)"));
    // The four bad lines create no task, so sdd takes id 1 and there is no id 2.
    EXPECT_NE(show("1").find("name:      Test on disk 4\n"), std::string::npos) << show("1");
    EXPECT_EQ(show("2"), "(no task 2)");
    EXPECT_FALSE(root_.exists(kSmartList));
}

// An empty list still clears the drive-tool lines, but creates no task store file.
TEST_F(SmartTasks, EmptyListRemovesTheDriveToolLinesOnly) {
    root_.write(kSmartList, "");
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kCrontab), "0 4 * * * root /usr/bin/backup\n");
    EXPECT_FALSE(root_.exists(kSmartList));
    EXPECT_FALSE(root_.exists("/usr/tarn/etc/scheduled_tasks"));
}

// Without the list file, the crontab keeps its drive-tool lines as well.
TEST_F(SmartTasks, NoListLeavesTheCrontabAlone) {
    const std::string before = root_.read(kCrontab);
    tarnsim::RunResult r = migrate();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kCrontab), before);
}

} // namespace
