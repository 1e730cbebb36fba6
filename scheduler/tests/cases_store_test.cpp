// The task store on the appliance's own files: task file and working copy, ids, the crontab
// block, the cron daemon signal, the plugin call and the run operation.
#include <cstring>
#include <sys/stat.h>

#include "cases_support.h"
#include "tarnschedsetter.h"
#include "tarnsdk/error.h"

namespace cases {
namespace {

// The tail of each crontab line the store writes for a general task. It follows the minute, hour,
// day, month and weekday fields, and the task id follows it.
constexpr const char *kRunner = "\troot\t/tmp/tarnschedtask --run id=";

class Store : public ApplianceCase {};

// A new task gets the lowest id not stored, and an empty name becomes "Task <id>". After ids 1 to
// 4 are made and 3 and 1 are deleted, the free ids 1 and then 3 are handed out in that order.
TEST_F(Store, NewTaskGetsTheLowestFreeIdAndADefaultName) {
    Task task = new_task("", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(task.get()));
    EXPECT_EQ(1, task->id);
    EXPECT_STREQ("Task 1", task->szName);
    // After a save, the task file and its working copy hold the same text. Each task is a section
    // headed by its id in brackets.
    EXPECT_EQ(read_file(TARN_SCHED_TASK_FILE), read_file(TARN_SCHED_TASK_WORK_FILE));
    EXPECT_NE(std::string::npos, read_file(TARN_SCHED_TASK_FILE).find("[1]\n"));
    for (const char *name : {"a", "b", "c"}) {
        Task more = new_task(name, "true");
        ASSERT_EQ(0, TARNSchedTaskSave(more.get()));
    }
    ASSERT_EQ(1, TARNSchedTaskDelete(3));
    ASSERT_EQ(1, TARNSchedTaskDelete(1));
    // Delete returns 1 when it removed a task and 0 when the id is not stored.
    EXPECT_EQ(0, TARNSchedTaskDelete(3)) << "already gone";
    Task next = new_task("again", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(next.get()));
    EXPECT_EQ(1, next->id) << "ids 2, 4 left";
    Task last = new_task("again", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(last.get()));
    EXPECT_EQ(3, last->id) << "ids 1, 2, 4 left";
    // The save's temporary files in /tmp are gone once it returns.
    EXPECT_TRUE(entries_with_prefix("/tmp", "scheduled_tasks.tmp").empty());
}

TEST_F(Store, TaskSurvivesSaveAndLoad) {
    // The command must come back byte for byte, with its tab escapes, both kinds of quotes, a
    // newline and a carriage return.
    const char *command = "printf '%s\\t%s' \"a b\" 'c\"d'\necho done > /tmp/x\r\n";
    // The spaces and double quotes around the name are stripped.
    Task task = new_task("  \"quoted name\"  ", command);
    SchedTaskSetTypeWeekly(task.get());
    SchedTaskSetWeek(task.get(), "0100010");
    SchedTaskSetRunHour(task.get(), 8);
    // From 08:00 every 3 hours up to last hour 17 gives hours 8, 11, 14 and 17. Week "0100010"
    // gives weekdays 1 and 5.
    SchedTaskSetRepeatHour(task.get(), 3);
    SchedTaskSetLastWorkHour(task.get(), 17);
    // owner is a uid stored with the task. 65534 comes back unchanged.
    SchedTaskSetOwner(task.get(), 65534);
    ASSERT_EQ(0, TARNSchedTaskSave(task.get()));
    Task loaded = stored(task->id);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(command, loaded->szCmd);
    EXPECT_STREQ("quoted name", loaded->szName);
    EXPECT_STREQ("0100010", loaded->szWeek);
    EXPECT_EQ(TARN_SCHED_TYPE_WEEKLY, loaded->type);
    EXPECT_EQ(65534u, loaded->owner);
    EXPECT_EQ(TARN_SCHED_BACKEND_TARNSCHEDULE, loaded->backend);
    // A load fills in the next run as a 16-character "YYYY-MM-DD HH:MM" text.
    EXPECT_EQ(16u, std::strlen(loaded->szNextTriggerTime)) << loaded->szNextTriggerTime;
    EXPECT_EQ("0\t8,11,14,17\t*\t*\t1,5" + std::string(kRunner) + "1\n", read_file("/etc/crontab"));
}

// Foreign lines keep their order, older runner lines such as the one for id 9 are dropped, and the
// store's block goes last. The last foreign line has no newline and gets one.
TEST_F(Store, CrontabBlockFollowsTheForeignLinesAndTheStates) {
    write_file("/etc/crontab", "# system\n5\t1\t*\t*\t*\troot\t/bin/a\n"
                               "0\t0\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=9\n"
                               "7\t2\t*\t*\t*\troot\t/bin/b");
    Task first = new_task("first", "true");
    Task second = new_task("second", "true");
    SchedTaskSetRunMin(second.get(), 45);
    // A disabled task is stored but gets no crontab line.
    SchedTaskSetState(second.get(), 0);
    ASSERT_EQ(0, TARNSchedTaskSave(first.get()));
    ASSERT_EQ(0, TARNSchedTaskSave(second.get()));
    const std::string foreign =
        "# system\n5\t1\t*\t*\t*\troot\t/bin/a\n7\t2\t*\t*\t*\troot\t/bin/b\n";
    EXPECT_EQ(foreign + "0\t0\t*\t*\t*" + kRunner + "1\n", read_file("/etc/crontab"));
    // hups counts the reload signals the cron daemon noted. Enabling one task sends exactly one.
    const int before = hups();
    SchedTaskSetState(second.get(), 1);
    ASSERT_EQ(0, TARNSchedTaskSave(second.get()));
    EXPECT_EQ(foreign + "0\t0\t*\t*\t*" + kRunner + "1\n45\t0\t*\t*\t*" + kRunner + "2\n",
              read_file("/etc/crontab"));
    EXPECT_EQ(before + 1, hups());
    // Deleting task 1 removes only its own line.
    ASSERT_EQ(1, TARNSchedTaskDelete(1));
    EXPECT_EQ(foreign + "45\t0\t*\t*\t*" + kRunner + "2\n", read_file("/etc/crontab"));
    struct stat status {};
    ASSERT_EQ(0, stat("/etc/crontab", &status));
    // The rewritten crontab has permission bits 0644.
    EXPECT_EQ(0644u, status.st_mode & 07777);
}

// Each change makes a task invalid: hour 24, month 13, a week shorter than seven days, weekly with
// no day, a name whose newline would add a section header, and app arguments with a carriage
// return.
TEST_F(Store, BadTasksAreRefusedAndNothingIsWritten) {
    Task good = new_task("good", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(good.get()));
    const std::string file = read_file(TARN_SCHED_TASK_FILE);
    const std::string crontab = read_file("/etc/crontab");
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*changes[])(TARN_SCHED_TASK &) = {
        [](TARN_SCHED_TASK &t) { t.runHour = 24; },
        [](TARN_SCHED_TASK &t) { t.startMonth = 13; },
        [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "101"); },
        [](TARN_SCHED_TASK &t) {
            t.type = TARN_SCHED_TYPE_WEEKLY;
            std::strcpy(t.szWeek, "0000000");
        },
        [](TARN_SCHED_TASK &t) { std::strcpy(t.szName, "two\n[5]\nlines"); },
        [](TARN_SCHED_TASK &t) { std::strcpy(t.szAppArgs, "a\rb"); },
    };
    for (auto change : changes) {
        Task bad = new_task("bad", "true");
        change(*bad);
        EXPECT_EQ(-1, TARNSchedTaskSave(bad.get()));
        // The same change on the stored task is also refused, so edits are checked as well as new
        // tasks.
        Task edited = stored(1);
        ASSERT_TRUE(edited);
        change(*edited);
        EXPECT_EQ(-1, TARNSchedTaskSave(edited.get()));
        EXPECT_EQ(file, read_file(TARN_SCHED_TASK_FILE));
        EXPECT_EQ(file, read_file(TARN_SCHED_TASK_WORK_FILE));
        EXPECT_EQ(crontab, read_file("/etc/crontab"));
    }
    Task missing = new_task("nowhere", "true");
    // A set id makes the save an edit. Since 42 is not in the file, nothing is written.
    missing->id = 42;
    EXPECT_EQ(-1, TARNSchedTaskSave(missing.get())) << "editing a task that is not stored";
    EXPECT_EQ(file, read_file(TARN_SCHED_TASK_FILE));
}

// Loads read the working copy. Sections missing the minute, with a command that cannot be decoded,
// or with hour 25 do not load. The garbage line and the unclosed "[5" header are ignored.
TEST_F(Store, DamagedTaskFileSectionsDoNotLoad) {
    write_file(TARN_SCHED_TASK_WORK_FILE,
               "[1]\nid=1\nname=no minute\nrun hour=1\napp=a\napp name=b\naction=c\ncmd=dHJ1ZQ==\n"
               "state=enabled\ntype=daily\n"
               "[2]\nid=2\nname=fine\nrun hour=1\nrun min=2\napp=a\napp name=b\naction=c\n"
               "cmd=dHJ1ZQ==\nstate=enabled\ntype=daily\n"
               "[3]\nid=3\nname=bad cmd\nrun hour=1\nrun min=2\napp=a\napp name=b\naction=c\n"
               "cmd=***\nstate=enabled\ntype=daily\n"
               "[4]\nid=4\nname=late\nrun hour=25\nrun min=2\napp=a\napp name=b\naction=c\n"
               "cmd=dHJ1ZQ==\nstate=enabled\ntype=daily\n"
               "garbage line\n[5\n");
    EXPECT_FALSE(stored(1));
    EXPECT_FALSE(stored(3));
    EXPECT_FALSE(stored(4));
    Task fine = stored(2);
    ASSERT_TRUE(fine);
    EXPECT_STREQ("1111111", fine->szWeek) << "a missing week is every day";
    PTARN_SCHED_TASK list = nullptr;
    EXPECT_EQ(1, TARNSchedTaskListGet(&list));
    TARNSchedTaskListFree(list);
    Task added = new_task("new", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(added.get()));
    // Sections 1 to 4 are still in the file, so their ids are taken and the new task gets 5.
    EXPECT_EQ(5, added->id) << "damaged sections keep their ids";
}

// A once task dated 2012 has no next run, yet it still gets a crontab line for 00:00 on day 1 of
// month 1.
TEST_F(Store, PastOnceTaskHasNoNextRun) {
    Task task = new_task("once", "true");
    SchedTaskSetTypeOnce(task.get());
    SchedTaskSetStartYear(task.get(), 2012);
    ASSERT_EQ(0, TARNSchedTaskSave(task.get()));
    Task loaded = stored(task->id);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ("N/A", loaded->szNextTriggerTime);
    EXPECT_EQ("0\t0\t1\t1\t*" + std::string(kRunner) + "1\n", read_file("/etc/crontab"));
}

// Each plugin gets the event and phase as arguments and the old and new task in its environment. A
// create reports only POST, with an empty ORG. An edit reports PRE and POST with the stored values
// as ORG.
TEST_F(Store, PluginHearsOfCreateAndEdit) {
    mkdir("/usr/tarn/plugins", 0755);
    mkdir("/usr/tarn/plugins/task_scheduler", 0755);
    write_file("/usr/tarn/plugins/task_scheduler/10-record",
               "#!/bin/sh\necho \"$1 $2 RESULT=$RESULT ORG=$ORG_TASK_ID/$ORG_NAME/$ORG_HOUR "
               "NEW=$NEW_TASK_ID/$NEW_NAME/$NEW_HOUR/$NEW_WEEK/$NEW_BACKEND\" "
               ">> /var/log/plugin.log\n",
               0755);
    write_file("/usr/tarn/plugins/task_scheduler/20-refuse", "#!/bin/sh\nexit 3\n", 0755);
    Task task = new_task("with plugin", "true");
    ASSERT_EQ(0, TARNSchedTaskSave(task.get())) << "a refusing plugin is only logged";
    SchedTaskSetRunHour(task.get(), 6);
    // The stored name is cut to 31 characters, as NEW_NAME shows.
    SchedTaskSetName(task.get(), "a name longer than thirty-one characters");
    ASSERT_EQ(0, TARNSchedTaskSave(task.get()));
    EXPECT_EQ("task_create POST RESULT=0 ORG=// NEW=1/with plugin/0/1111111/-2\n"
              "task_edit PRE RESULT=0 ORG=1/with plugin/0 "
              "NEW=1/a name longer than thirty-one c/6/1111111/-2\n"
              "task_edit POST RESULT=0 ORG=1/with plugin/0 "
              "NEW=1/a name longer than thirty-one c/6/1111111/-2\n",
              read_file("/var/log/plugin.log"));
}

// Exit 0 is success with an empty comment. A nonzero exit is a failure with the code as comment. A
// kill gives the signal number, and a stopped child reports stopped. The command runs with the
// owner's uid, and owner 4242 leaves it not started.
TEST_F(Store, RunReportsTheOutcomeAsTheOwner) {
    const struct {
        const char *cmd;
        unsigned owner;
        int status;
        const char *comment;
    } cases[] = {
        {"exit 0", 0, TARN_SCHED_RUN_SUCCESS, ""},
        {"exit 5", 0, TARN_SCHED_RUN_FAILED, "5"},
        {"kill -9 $$", 0, TARN_SCHED_RUN_SIGNALED, "9"},
        {"kill -STOP $$", 0, TARN_SCHED_RUN_STOPPED, ""},
        {"test \"$(id -u)\" = 65534", 65534, TARN_SCHED_RUN_SUCCESS, ""},
        {"test \"$(id -u)\" = 0", 65534, TARN_SCHED_RUN_FAILED, "1"},
        {"true", 4242, TARN_SCHED_RUN_NOT_STARTED, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd);
        Task task = new_task("run", c.cmd);
        task->owner = c.owner;
        int status = 0;
        // "stale" shows that the comment is always overwritten, even with an empty string.
        char comment[16] = "stale";
        ASSERT_EQ(0, TARNSchedTaskRun(task.get(), &status, comment, sizeof(comment)));
        EXPECT_EQ(c.status, status);
        EXPECT_STREQ(c.comment, comment);
    }
    Task task = new_task("run", "true");
    int status = 0;
    char comment[4];
    // A null status, a null comment or a zero comment size each fail with -1 and set the library
    // error code checked below.
    EXPECT_EQ(-1, TARNSchedTaskRun(task.get(), nullptr, comment, sizeof(comment)));
    EXPECT_EQ(-1, TARNSchedTaskRun(task.get(), &status, nullptr, 4));
    EXPECT_EQ(-1, TARNSchedTaskRun(task.get(), &status, comment, 0));
    EXPECT_EQ(0x0D00, TLIBCErrGet());
}

// Id -1 resets the record to the defaults and drops the changed name. Id -2 and an id that is not
// stored fail with -1 and set an error code.
TEST_F(Store, LoadOfIdMinusOneGivesTheDefaultTask) {
    Task task(TARNSchedTaskAlloc());
    SchedTaskSetName(task.get(), "changed");
    ASSERT_EQ(0, TARNSchedTaskLoad(-1, task.get()));
    EXPECT_STREQ("", task->szName);
    EXPECT_EQ(TARN_SCHED_BACKEND_TARNSCHEDULE, task->backend);
    EXPECT_EQ(-1, TARNSchedTaskLoad(-2, task.get()));
    EXPECT_EQ(-1, TARNSchedTaskLoad(77, task.get()));
    EXPECT_EQ(0x2000, TLIBCErrGet());
}

} // namespace
} // namespace cases
