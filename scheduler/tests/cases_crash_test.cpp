// Savers killed at random moments: the task file, its working copy and the crontab are each the
// old or the new version, and the next save neither trips over nor leaves anything behind.
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "cases_support.h"
#include "tarnschedsetter.h"

namespace cases {
namespace {

class Crash : public ApplianceCase {};

/* Saves task 1 as version A (minute 10) or B (minute 20); the files of each version. */
struct Version {
    std::string taskFile;
    std::string crontab;
};

void save_version(bool b) {
    Task task = stored(1);
    ASSERT_TRUE(task);
    SchedTaskSetName(task.get(), b ? "version b" : "version a");
    SchedTaskSetRunMin(task.get(), b ? 20 : 10);
    ASSERT_EQ(0, TARNSchedTaskSave(task.get()));
}

Version files_now() {
    return {read_file(TARN_SCHED_TASK_FILE), read_file("/etc/crontab")};
}

TEST_F(Crash, KilledSaversLeaveOldOrNewFiles) {
    std::signal(SIGHUP, SIG_IGN);
    unlink("/var/run/crond.pid");
    write_file("/etc/crontab", "# foreign\n1\t1\t*\t*\t*\troot\t/bin/other\n");
    Task first = new_task("version a", "echo 'a\tb'");
    SchedTaskSetRunMin(first.get(), 10);
    ASSERT_EQ(0, TARNSchedTaskSave(first.get()));
    Task second = new_task("bystander", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(second.get()));
    save_version(false);
    const Version a = files_now();
    save_version(true);
    const Version b = files_now();
    ASSERT_NE(a.taskFile, b.taskFile);
    ASSERT_NE(a.crontab, b.crontab);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(0, 4000);
    int killedMidway = 0;
    for (int round = 0; round < 60; ++round) {
        const bool nextIsB = round % 2 == 1;
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            for (;;) {
                save_version(nextIsB);
                save_version(!nextIsB);
            }
        }
        usleep(static_cast<useconds_t>(delay(random)));
        kill(saver, SIGKILL);
        int status = 0;
        waitpid(saver, &status, 0);
        const Version now = files_now();
        const std::string work = read_file(TARN_SCHED_TASK_WORK_FILE);
        EXPECT_TRUE(now.taskFile == a.taskFile || now.taskFile == b.taskFile) << now.taskFile;
        EXPECT_TRUE(work == a.taskFile || work == b.taskFile) << work;
        EXPECT_TRUE(now.crontab == a.crontab || now.crontab == b.crontab) << now.crontab;
        killedMidway += entries_with_prefix("/tmp", "scheduled_tasks.").empty() ? 0 : 1;
        // The next save works and cleans up after the killed one.
        save_version(false);
        EXPECT_EQ(a.taskFile, read_file(TARN_SCHED_TASK_FILE));
        EXPECT_EQ(a.taskFile, read_file(TARN_SCHED_TASK_WORK_FILE));
        EXPECT_EQ(a.crontab, read_file("/etc/crontab"));
        EXPECT_TRUE(entries_with_prefix("/tmp", "scheduled_tasks.").empty());
        EXPECT_TRUE(entries_with_prefix("/usr/tarn/etc", "scheduled_tasks.").empty());
    }
    // Some kills hit a saver between its first and last step.
    EXPECT_GT(killedMidway, 0);
}

} // namespace
} // namespace cases
