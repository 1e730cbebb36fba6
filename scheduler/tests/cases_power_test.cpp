// The power schedule backend on the appliance's files: the schedule file, tasks from entries
// and back, the crontab lines of power-off times and what the power controller is handed.
#include <cstring>

#include "cases_support.h"
#include "tarnpowerctl.h"
#include "tarnschedsetter.h"
#include "tarnsdk/error.h"

namespace cases {
namespace {

// The power schedule read by TARNSchedTaskListGet and rewritten by power saves. It has an on
// section and an off section, each with one packed entry per line.
constexpr const char *kScheduleFile = "/etc/power_sched.conf";
// Power-off crontab lines run this check instead of the task runner. RunChecksPowerOffOnly
// replaces it with a script.
constexpr const char *kCheck = "/usr/tarn/bin/tarn_poweroff_feasible_check";

// Packs an entry the way the file stores it: bit 24 is enabled, bits 16 to 23 are the weekday
// mask, bits 8 to 15 the hour and bits 0 to 7 the minute. For example, entry(true, 0x40, 23, 30) =
// 16777216 + 4194304 + 5888 + 30 = 20977438. Bit i of the mask matches position i of a week string
// and cron weekday i, so "0100010" is 0x22, which is weekdays 1 and 5.
constexpr int entry(bool enabled, int weekdays, int hour, int minute) {
    return (enabled ? 1 << 24 : 0) | weekdays << 16 | hour << 8 | minute;
}

// The request word and power-on list exactly as the BIOS device file received them.
struct Handed {
    uint32_t request = 0;
    TARN_POWERON_LIST list{};
};

/* What the BIOS device received last. */
Handed handed_to_controller() {
    // Expects exactly the request word followed by the list. On any other size the expectation
    // fails and the zeroed Handed is returned, so later checks fail instead of reading past the
    // data.
    const std::string bytes = read_file("/dev/tarn_bios");
    Handed handed;
    EXPECT_EQ(sizeof(handed.request) + sizeof(handed.list), bytes.size());
    if (bytes.size() == sizeof(handed.request) + sizeof(handed.list)) {
        std::memcpy(&handed.request, bytes.data(), sizeof(handed.request));
        std::memcpy(&handed.list, bytes.data() + sizeof(handed.request), sizeof(handed.list));
    }
    return handed;
}

// Builds an unsaved power-backend task. szOnOff goes into the app arguments, and the save uses it
// to choose the on or off section and the id.
Task power_task(const char *szOnOff, const char *szWeek, unsigned hour, unsigned minute) {
    Task task(TARNSchedTaskAlloc());
    task->backend = TARN_SCHED_BACKEND_TARNAUTOPOWER;
    SchedTaskSetAppArgs(task.get(), szOnOff);
    SchedTaskSetWeek(task.get(), szWeek);
    SchedTaskSetRunHour(task.get(), hour);
    SchedTaskSetRunMin(task.get(), minute);
    return task;
}

class Power : public ApplianceCase {
  protected:
    // Power times are entered in local time. With UTC as the default, the controller's UTC times
    // equal the entered ones unless a test sets another zone.
    void SetUp() override {
        ApplianceCase::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Ids read as one kind digit, then the mask in three decimal digits, then hour and minute. For
// example, off, 0x22 = 34, 23:05 gives 80342305. In these cases the disabled off entry starts with
// 8 and the enabled off entry saved later starts with 9.
TEST_F(Power, EntriesBecomeTasks) {
    write_file(kScheduleFile, "[Power On schedule]\n" + std::to_string(entry(true, 0x7f, 7, 30)) +
                                  "\n# note\n[Power Off schedule]\n" +
                                  std::to_string(entry(false, 0x22, 23, 5)) + "\n");
    PTARN_SCHED_TASK list = nullptr;
    // Returns the number of tasks linked through next. Section headers and the note line are not
    // entries.
    ASSERT_EQ(2, TARNSchedTaskListGet(&list));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(71270730, list->id);
    EXPECT_STREQ("Poweron task 0", list->szName);
    ASSERT_NE(nullptr, list->next);
    EXPECT_EQ(80342305, list->next->id);
    EXPECT_STREQ("Poweroff task 0", list->next->szName);
    EXPECT_EQ(TARN_SCHED_TYPE_WEEKLY, list->next->type);
    EXPECT_STREQ("0100010", list->next->szWeek);
    TARNSchedTaskListFree(list);
    // Loading one id gives a shorter name than the list does, and a mask of all seven days loads
    // as daily.
    Task single = stored(71270730);
    ASSERT_TRUE(single);
    EXPECT_STREQ("Poweron 0", single->szName);
    EXPECT_STREQ("1111111", single->szWeek);
    EXPECT_EQ(TARN_SCHED_TYPE_DAILY, single->type);
    // An id one minute away matches no entry, so the load fails.
    EXPECT_FALSE(stored(71270731));
}

TEST_F(Power, CreateSyncsTheCrontabAndTheController) {
    Task off = power_task("poweroff", "0100010", 23, 5);
    ASSERT_EQ(0, TARNSchedTaskSave(off.get()));
    // The save gives the id from the entry and a fixed default name.
    EXPECT_EQ(90342305, off->id);
    EXPECT_STREQ("Power task", off->szName);
    // Only power-off times get a crontab line: the check, on weekdays 1 and 5.
    EXPECT_EQ("5\t23\t*\t*\t1,5\troot\t" + std::string(kCheck) + "\n", read_file("/etc/crontab"));
    Task on = power_task("poweron", "0000001", 23, 30);
    ASSERT_EQ(0, TARNSchedTaskSave(on.get()));
    EXPECT_EQ(70642330, on->id);
    // Each save writes the whole file, on entries first and then off entries. Only the power-on
    // entries go to the controller.
    EXPECT_EQ("[Power On schedule]\n" + std::to_string(entry(true, 0x40, 23, 30)) +
                  "\n[Power Off schedule]\n" + std::to_string(entry(true, 0x22, 23, 5)) + "\n",
              read_file(kScheduleFile));
    const Handed handed = handed_to_controller();
    EXPECT_EQ(static_cast<uint32_t>(TARN_BIOS_SET_POWERON), handed.request);
    ASSERT_EQ(1u, handed.list.count);
    EXPECT_EQ(0x40, handed.list.times[0].weekdays);
    EXPECT_EQ(23, handed.list.times[0].hour);
    EXPECT_EQ(30, handed.list.times[0].minute);
    EXPECT_EQ("s", read_file("/dev/ttyS1"));
    // The same entry again is not a second entry.
    Task again = power_task("poweron", "0000001", 23, 30);
    // The same kind, days and time give the same id again, so the file keeps two entries.
    ASSERT_EQ(0, TARNSchedTaskSave(again.get()));
    EXPECT_EQ(70642330, again->id);
    PTARN_SCHED_TASK list = nullptr;
    EXPECT_EQ(2, TARNSchedTaskListGet(&list));
    TARNSchedTaskListFree(list);
}

// Converting to UTC moves the weekday bit down along with the hour, so mask 0x02 becomes 0x01 at
// 23:15.
TEST_F(Power, ControllerTimesAreInUtcAcrossMidnight) {
    setenv("TZ", "XST-2", 1); // two hours ahead of UTC
    tzset();
    Task on = power_task("poweron", "0100000", 1, 15);
    ASSERT_EQ(0, TARNSchedTaskSave(on.get()));
    const Handed handed = handed_to_controller();
    ASSERT_EQ(1u, handed.list.count);
    EXPECT_EQ(0x01, handed.list.times[0].weekdays) << "Monday 01:15 is Sunday in UTC";
    EXPECT_EQ(23, handed.list.times[0].hour);
    EXPECT_EQ(15, handed.list.times[0].minute);
}

// The power-off line goes after the foreign line. The power-on entry adds no crontab line.
TEST_F(Power, DeleteAndDisableTakeTheLinesAway) {
    write_file("/etc/crontab", "1\t1\t*\t*\t*\troot\t/bin/other\n");
    Task off = power_task("poweroff", "1111111", 22, 0);
    ASSERT_EQ(0, TARNSchedTaskSave(off.get()));
    Task on = power_task("poweron", "1111111", 7, 0);
    ASSERT_EQ(0, TARNSchedTaskSave(on.get()));
    EXPECT_EQ("1\t1\t*\t*\t*\troot\t/bin/other\n0\t22\t*\t*\t*\troot\t" + std::string(kCheck) +
                  "\n",
              read_file("/etc/crontab"));
    // Saving with the state off removes only that task's line and keeps the foreign one.
    SchedTaskSetState(off.get(), 0);
    ASSERT_EQ(0, TARNSchedTaskSave(off.get()));
    EXPECT_EQ("1\t1\t*\t*\t*\troot\t/bin/other\n", read_file("/etc/crontab"));
    // Delete takes the power id and returns 1 when it removed an entry, or 0 when none matched.
    // Removing the only power-on entry hands the controller an empty list.
    ASSERT_EQ(1, TARNSchedTaskDelete(71270700));
    EXPECT_EQ(0u, handed_to_controller().list.count);
    EXPECT_EQ("r", read_file("/dev/ttyS1"));
    EXPECT_EQ(0, TARNSchedTaskDelete(71270700));
}

// Each file is refused by both list and save with -1, and the save leaves the file untouched. The
// files are 150 entries, which is over the limit, digits followed by junk, hour 25, and a number
// too large for an entry.
TEST_F(Power, BadScheduleFilesAreRefusedAndKept) {
    std::string many = "[Power On schedule]\n";
    for (int i = 0; i < 150; ++i) {
        many += std::to_string(entry(true, 0x7f, i % 24, i % 60)) + "\n";
    }
    const std::string files[] = {
        many,
        "[Power On schedule]\n12abc\n",
        "[Power On schedule]\n" + std::to_string(entry(true, 0x7f, 25, 0)) + "\n",
        "[Power On schedule]\n99999999999999999999\n",
    };
    for (const std::string &file : files) {
        write_file(kScheduleFile, file);
        PTARN_SCHED_TASK list = nullptr;
        EXPECT_EQ(-1, TARNSchedTaskListGet(&list));
        // Frees whatever the failed call left in list. A null list makes the free loop end at
        // once.
        TARNSchedTaskListFree(list);
        Task on = power_task("poweron", "1111111", 6, 0);
        EXPECT_EQ(-1, TARNSchedTaskSave(on.get()));
        EXPECT_EQ(file, read_file(kScheduleFile));
    }
    // Lines starting with a space or a minus sign are skipped rather than refused, so this file
    // gives zero tasks.
    write_file(kScheduleFile, "[Power On schedule]\n x\n-5\n[Power Off schedule]\n");
    PTARN_SCHED_TASK list = nullptr;
    EXPECT_EQ(0, TARNSchedTaskListGet(&list)) << "lines not starting with a digit are skipped";
    // App arguments other than poweron or poweroff are refused, and so is an id that does not have
    // the power id form.
    Task bad = power_task("powernap", "1111111", 6, 0);
    EXPECT_EQ(-1, TARNSchedTaskSave(bad.get()));
    Task outside = power_task("poweron", "1111111", 6, 0);
    outside->id = 12345;
    EXPECT_EQ(-1, TARNSchedTaskSave(outside.get())) << "not a power id";
}

// Only power-off tasks run the check. Its exit code 4 gives a failed status with "4" as the
// comment. A power-on task runs nothing and reports success.
TEST_F(Power, RunChecksPowerOffOnly) {
    write_file(kCheck, "#!/bin/sh\nexit 4\n", 0755);
    int status = 0;
    char comment[8];
    Task off = power_task("poweroff", "1111111", 22, 0);
    ASSERT_EQ(0, TARNSchedTaskRun(off.get(), &status, comment, sizeof(comment)));
    EXPECT_EQ(TARN_SCHED_RUN_FAILED, status);
    EXPECT_STREQ("4", comment);
    Task on = power_task("poweron", "1111111", 7, 0);
    ASSERT_EQ(0, TARNSchedTaskRun(on.get(), &status, comment, sizeof(comment)));
    EXPECT_EQ(TARN_SCHED_RUN_SUCCESS, status);
}

} // namespace
} // namespace cases
