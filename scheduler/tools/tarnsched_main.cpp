// tarnsched: the scheduled tasks for people. Lists them with their next run as a table, shows
// one, creates, edits, enables, disables, deletes and runs them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarnsched.h"
#include "tarnsched_options.h"
#include "tarnsdk/error.h"

namespace {

// Exit codes: 2 for wrong usage or refused options, 1 for a failed or missing task, 0 on success.
constexpr int kUsageError = 2;
constexpr int kFailed = 1;

struct TaskDeleter {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};
using TaskPtr = std::unique_ptr<TARN_SCHED_TASK, TaskDeleter>;

// Names are indexed by the type value, so their order must match the type constants; any other
// value prints "?".
const char *type_name(int type) {
    static const char *const names[] = {"once", "daily", "weekly", "monthly", "yearly"};
    return type >= 0 && type < 5 ? names[type] : "?";
}

// Every state other than enabled is shown as disabled.
const char *state_name(int state) {
    return state == TARN_SCHED_STATE_ENABLED ? "enabled" : "disabled";
}

/* When the task runs, in words of the table. */
std::string schedule_text(const TARN_SCHED_TASK &task) {
    char text[96];
    // snprintf returns the length written, which moves the write position for each part. Example:
    // 08:00 repeating every 3 hours to 17, weekly "0100010", gives "08:00 every 3h to 17:59 week
    // 0100010"; a daily task gets nothing after the time.
    int length = std::snprintf(text, sizeof(text), "%02u:%02u", task.runHour, task.runMin);
    if (task.repeatHour != 0) {
        length += std::snprintf(text + length, sizeof(text) - static_cast<size_t>(length),
                                " every %uh to %02u:59", task.repeatHour, task.lastWorkHour);
    }
    const size_t at = static_cast<size_t>(length);
    switch (task.type) {
    case TARN_SCHED_TYPE_WEEKLY:
        std::snprintf(text + at, sizeof(text) - at, " week %s", task.szWeek);
        break;
    case TARN_SCHED_TYPE_MONTHLY:
        std::snprintf(text + at, sizeof(text) - at, " day %u", task.startDay);
        break;
    case TARN_SCHED_TYPE_YEARLY:
        std::snprintf(text + at, sizeof(text) - at, " on %02u-%02u", task.startMonth,
                      task.startDay);
        break;
    case TARN_SCHED_TYPE_ONCE:
        std::snprintf(text + at, sizeof(text) - at, " on %04u-%02u-%02u", task.startYear,
                      task.startMonth, task.startDay);
        break;
    default:
        break;
    }
    return text;
}

// Adds the library's last error code to the message and returns the failure exit code.
int fail(const char *szWhat) {
    std::fprintf(stderr, "tarnsched: %s (error 0x%04X)\n", szWhat, TLIBCErrGet());
    return kFailed;
}

int usage() {
    std::fprintf(stderr,
                 "usage: tarnsched list\n"
                 "       tarnsched show ID\n"
                 "       tarnsched create OPTIONS\n"
                 "       tarnsched edit ID OPTIONS\n"
                 "       tarnsched enable|disable|delete|run ID\n"
                 "options:\n%s",
                 tarnschedtool::kOptionsHelp);
    return kUsageError;
}

int list_tasks() {
    PTARN_SCHED_TASK list = nullptr;
    // The list is freed on either failure, just as after printing.
    if (TARNSchedTaskListGet(&list) < 0 || TARNSchedTaskListSort(&list, "id", 1) != 0) {
        TARNSchedTaskListFree(list);
        return fail("cannot read the tasks");
    }
    // Column widths match the row format below so the table lines up.
    std::printf("%-9s %-8s %-7s %-16s %-30s %s\n", "ID", "STATE", "TYPE", "NEXT RUN", "SCHEDULE",
                "NAME");
    for (const TARN_SCHED_TASK *task = list; task != nullptr; task = task->next) {
        std::printf("%-9ld %-8s %-7s %-16s %-30s %s\n", static_cast<long>(task->id),
                    state_name(task->state), type_name(task->type), task->szNextTriggerTime,
                    schedule_text(*task).c_str(), task->szName);
    }
    TARNSchedTaskListFree(list);
    return 0;
}

TaskPtr load_task(long id) {
    TaskPtr task(TARNSchedTaskAlloc());
    // Null when allocation fails or no task has the id.
    if (task && TARNSchedTaskGet(id, task.get()) != 0) {
        task.reset();
    }
    return task;
}

int show_task(long id) {
    TaskPtr task = load_task(id);
    if (!task) {
        std::fprintf(stderr, "tarnsched: no task %ld\n", id);
        return kFailed;
    }
    std::printf("id:        %ld\nname:      %s\nstate:     %s\ntype:      %s\n"
                "schedule:  %s\nnext run:  %s\nowner:     %u\ncommand:   %s\n",
                static_cast<long>(task->id), task->szName, state_name(task->state),
                type_name(task->type), schedule_text(*task).c_str(), task->szNextTriggerTime,
                task->owner, task->szCmd);
    return 0;
}

int create_task(const std::vector<std::string> &args) {
    TaskPtr task(TARNSchedTaskAlloc());
    if (!task) {
        return fail("out of memory");
    }
    // The user-defined application texts are set first, so the options apply on top of them.
    std::snprintf(task->szApp, sizeof(task->szApp), "TARN.TWS.TaskScheduler.UserDefined");
    std::snprintf(task->szAppName, sizeof(task->szAppName), "#schedule:user_defined#");
    std::snprintf(task->szAction, sizeof(task->szAction), "#schedule:run_command#");
    std::string error;
    if (!tarnschedtool::apply_options(args, *task, error)) {
        std::fprintf(stderr, "tarnsched: %s\n", error.c_str());
        return kUsageError;
    }
    // Only tarnschedule tasks need a command; a task given another backend by the options may have
    // none.
    if (task->backend == TARN_SCHED_BACKEND_TARNSCHEDULE && task->szCmd[0] == '\0') {
        std::fprintf(stderr, "tarnsched: a task needs a command (--cmd)\n");
        return kUsageError;
    }
    // Forced after the options so the store assigns the id, which the save writes back and which
    // is printed.
    task->id = TARN_SCHED_NEW_ID;
    if (TARNSchedTaskSave(task.get()) != 0) {
        return fail("cannot create the task");
    }
    std::printf("created task %ld\n", static_cast<long>(task->id));
    return 0;
}

int edit_task(long id, const std::vector<std::string> &args) {
    TaskPtr task = load_task(id);
    if (!task) {
        std::fprintf(stderr, "tarnsched: no task %ld\n", id);
        return kFailed;
    }
    std::string error;
    // The backend is remembered so an edit that changes it can be refused.
    const int backend = task->backend;
    if (!tarnschedtool::apply_options(args, *task, error)) {
        std::fprintf(stderr, "tarnsched: %s\n", error.c_str());
        return kUsageError;
    }
    if (task->backend != backend) {
        std::fprintf(stderr, "tarnsched: --power applies to new tasks only\n");
        return kUsageError;
    }
    if (TARNSchedTaskSave(task.get()) != 0) {
        return fail("cannot save the task");
    }
    std::printf("saved task %ld\n", static_cast<long>(task->id));
    return 0;
}

int delete_task(long id) {
    const int deleted = TARNSchedTaskDelete(id);
    // A negative result is an error; zero means no task had the id.
    if (deleted < 0) {
        return fail("cannot delete the task");
    }
    if (deleted == 0) {
        std::fprintf(stderr, "tarnsched: no task %ld\n", id);
        return kFailed;
    }
    std::printf("deleted task %ld\n", id);
    return 0;
}

int run_task(long id) {
    TaskPtr task = load_task(id);
    if (!task) {
        std::fprintf(stderr, "tarnsched: no task %ld\n", id);
        return kFailed;
    }
    int status = 0;
    char comment[64];
    if (TARNSchedTaskRun(task.get(), &status, comment, sizeof(comment)) != 0) {
        return fail("cannot run the task");
    }
    std::printf("task %ld: status %d%s%s\n", id, status, comment[0] != '\0' ? " " : "", comment);
    // The exit code follows the run status, not only whether the run could start.
    return status == TARN_SCHED_RUN_SUCCESS ? 0 : kFailed;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    const std::string &command = args[0];
    // list takes no further words, while create takes all of them as options.
    if (command == "list" && args.size() == 1) {
        return list_tasks();
    }
    if (command == "create") {
        return create_task({args.begin() + 1, args.end()});
    }
    long id = 0;
    // Every other command needs a valid id as its second word.
    if (args.size() < 2 || !tarnschedtool::parse_task_id(args[1], id)) {
        return usage();
    }
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    if (command == "edit") {
        return edit_task(id, rest);
    }
    // Only edit takes words after the id.
    if (!rest.empty()) {
        return usage();
    }
    if (command == "show") {
        return show_task(id);
    }
    // enable and disable are edits with a single state option.
    if (command == "enable" || command == "disable") {
        return edit_task(id, {command == "enable" ? "--enabled" : "--disabled"});
    }
    if (command == "delete") {
        return delete_task(id);
    }
    if (command == "run") {
        return run_task(id);
    }
    // An unknown command with a valid id still gets the usage text.
    return usage();
}
