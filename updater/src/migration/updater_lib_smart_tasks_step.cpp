// Disk self-tests of old releases ran from crontab lines calling the drive tool, listed in a
// private file; they become tasks of the task store that call the SMART test program.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "tarnsched.h"
#include "tarnschedsetter.h"
#include "tarnsdk/error.h"
#include "tarnsdk/schedule.h"
#include "updater_lib_store_steps.h"

namespace {

constexpr const char *kSmartList = "/usr/tarn/etc/smarttasks.info";
constexpr const char *kSmartctl = "/usr/tarn/bin/smartctl";
constexpr const char *kSmartTest = "/usr/tarn/bin/tarn_smart_test";
constexpr size_t kLineMax = 4094;
constexpr size_t kTextMax = 256;
constexpr int kEveryDay = 0x7f;

struct SmartLine {
    std::string disk;
    std::string type;
    int weekdays = 0;
    int hour = 0;
    int minute = 0;
};

/* Disk names and test types become words of the task's command: letters, digits, "-", "_". */
bool is_word(const std::string &text) {
    if (text.empty()) {
        return false;
    }
    for (unsigned char c : text) {
        if (!std::isalnum(c) && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

/* "<disk>\t<type>\t<hex weekday mask>\t<hour>:<minute>". */
bool parse_line(const std::string &line, SmartLine &parsed) {
    char szDisk[kTextMax] = "";
    char szType[kTextMax] = "";
    unsigned int mask = 0;
    if (line.size() > kLineMax || sscanf(line.c_str(), "%255s\t%255s\t%x\t%d:%d", szDisk, szType,
                                         &mask, &parsed.hour, &parsed.minute) != 5) {
        return false;
    }
    parsed.disk = szDisk;
    parsed.type = szType;
    parsed.weekdays = static_cast<int>(mask);
    return is_word(parsed.disk) && is_word(parsed.type) && mask >= 1 && mask <= kEveryDay &&
           parsed.hour >= 0 && parsed.hour <= 23 && parsed.minute >= 0 && parsed.minute <= 59;
}

std::string format(const char *szFormat, const std::string &a, const std::string &b = "",
                   const std::string &c = "") {
    char szText[kTextMax];
    snprintf(szText, sizeof(szText), szFormat, a.c_str(), b.c_str(), c.c_str());
    return szText;
}

/* Internal disks are "sd" and one letter, numbered from a = 1; other devices keep their name. */
std::string task_name(const std::string &disk) {
    if (disk.size() == 3 && disk.starts_with("sd") && disk[2] >= 'a' && disk[2] <= 'z') {
        char szName[kTextMax];
        snprintf(szName, sizeof(szName), "Test on disk %d", disk[2] - 'a' + 1);
        return szName;
    }
    return "Test on " + disk;
}

std::string week_of(int weekdays) {
    std::string week;
    for (int day = 0; day < 7; ++day) {
        week += (weekdays & (1 << day)) != 0 ? '1' : '0';
    }
    return week;
}

bool fill_task(PTARN_SCHED_TASK pTask, const SmartLine &line) {
    const bool daily = line.weekdays == kEveryDay;
    const std::string action = line.type == "quick" ? "\"#smart:smart_desc_quick_sel#\""
                                                    : "\"#smart:smart_desc_extend_sel#\"";
    const auto hour = static_cast<unsigned int>(line.hour);
    return (daily ? SchedTaskSetTypeDaily(pTask) : SchedTaskSetTypeWeekly(pTask)) == 0 &&
           SchedTaskSetName(pTask, task_name(line.disk).c_str()) == 0 &&
           SchedTaskSetState(pTask, 1) == 0 && SchedTaskSetOwner(pTask, 0) == 0 &&
           SchedTaskSetWeek(pTask, week_of(line.weekdays).c_str()) == 0 &&
           SchedTaskSetRunHour(pTask, hour) == 0 &&
           SchedTaskSetRunMin(pTask, static_cast<unsigned int>(line.minute)) == 0 &&
           SchedTaskSetRepeatHour(pTask, 0) == 0 && SchedTaskSetLastWorkHour(pTask, hour) == 0 &&
           SchedTaskSetSimpleEditForm(pTask, 0) == 0 && SchedTaskSetCanEditName(pTask, 1) == 0 &&
           SchedTaskSetCanEditOwner(pTask, 0) == 0 &&
           SchedTaskSetCanRunAppSameTime(pTask, 1) == 0 &&
           SchedTaskSetCanRunFromUi(pTask, 1) == 0 && SchedTaskSetListable(pTask, 1) == 0 &&
           SchedTaskSetApp(pTask, "TARN.TWS.TaskScheduler.SMART") == 0 &&
           SchedTaskSetAppName(pTask, "#smart:smart_toolbar_smart_test#") == 0 &&
           SchedTaskSetAppArgs(pTask, format("{\"selected_disks\":\"%s\",\"test_range\":\"sel\","
                                             "\"test_style\":\"%s\"}",
                                             line.disk, line.type)
                                          .c_str()) == 0 &&
           SchedTaskSetAction(pTask, action.c_str()) == 0 &&
           SchedTaskSetCmd(
               pTask,
               format("%s --type=%s --disk=sel %s", kSmartTest, line.type, line.disk).c_str()) == 0;
}

struct TaskFree {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};

/* Every line of the list as a task: false on the first failure (logged). */
bool move_list_to_tasks(std::ifstream &list) {
    std::unique_ptr<TARN_SCHED_TASK, TaskFree> task(TARNSchedTaskAlloc());
    if (!task) {
        TLIBC_LOG_ERR("Failed to new task. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return false;
    }
    std::string text;
    while (std::getline(list, text)) {
        if (TARNSchedTaskLoad(TARN_SCHED_NEW_ID, task.get()) != 0) {
            TLIBC_LOG_ERR("Load default task failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return false;
        }
        SmartLine line;
        // A line that names no test cannot become one; it goes with the list.
        if (!parse_line(text, line)) {
            TLIBC_LOG_ERR("Skip bad line of %s: %s", kSmartList, text.c_str());
            continue;
        }
        if (!fill_task(task.get(), line) || TARNSchedTaskSave(task.get()) != 0) {
            TLIBC_LOG_ERR("Save task failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int UpdateSmartTasks(void) {
    std::ifstream list(kSmartList);
    if (!list.is_open()) {
        return 0;
    }
    if (!move_list_to_tasks(list)) {
        TLIBC_LOG_ERR("Failed to move smarttasks.info to task scheduler");
        return -1;
    }
    // The tasks run the tests now; the drive tool's own lines go. A line that cannot be
    // removed ends the loop rather than being found again.
    TARNSCHEDULE schedule{};
    while (TARNScheduleGet(kSmartctl, &schedule) == 1 && TARNScheduleRemoveNoHup(kSmartctl) == 0) {
    }
    list.close();
    unlink(kSmartList);
    return 0;
}
