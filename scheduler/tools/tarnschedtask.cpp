// The task runner that cron starts: "tarnschedtask --run id=N" loads task N and runs it, and
// records the outcome in the system log and in "/var/log/tarnschedtask.log".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <syslog.h>

#include "tarnsched.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kRunLog = "/var/log/tarnschedtask.log";

// Lets unique_ptr release the task record with TARNSchedTaskFree on every return path.
struct TaskDeleter {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};

// Only "--run id=N" is accepted: "id=12x" leaves end at "x" and "id=" gives 0, so both fail.
bool parse_id(int argc, char **argv, long &id) {
    if (argc != 3 || std::strcmp(argv[1], "--run") != 0 || std::strncmp(argv[2], "id=", 3) != 0) {
        return false;
    }
    char *end = nullptr;
    id = std::strtol(argv[2] + 3, &end, 10);
    return *end == '\0' && id > 0;
}

void record(long id, int status, const char *szComment) {
    syslog(LOG_INFO, "task %ld ended with status %d (%s)", id, status, szComment);
    // The "e" mode flag opens the file close-on-exec under glibc; if it cannot be opened, only the
    // system log keeps the outcome.
    if (FILE *log = std::fopen(kRunLog, "ae")) {
        std::fprintf(log, "%ld id=%ld status=%d comment=%s\n",
                     static_cast<long>(std::time(nullptr)), id, status, szComment);
        std::fclose(log);
    }
}

} // namespace

int main(int argc, char **argv) {
    long id = 0;
    if (!parse_id(argc, argv, id)) {
        std::fprintf(stderr, "usage: %s --run id=<task id>\n", argv[0]);
        return 2;
    }
    openlog("tarnschedtask", LOG_PID, LOG_CRON);
    std::unique_ptr<TARN_SCHED_TASK, TaskDeleter> task(TARNSchedTaskAlloc());
    if (!task || TARNSchedTaskGet(id, task.get()) != 0) {
        syslog(LOG_ERR, "%s:%d no task [%ld] " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__, id,
               TLIBC_ERR_POS_ARGS);
        return 1;
    }
    // A task disabled after cron loaded its table exits 0 without running or recording anything.
    if (task->state != TARN_SCHED_STATE_ENABLED) {
        return 0; // disabled since cron read its table
    }
    int status = 0;
    char comment[64];
    // A failure to run at all exits 1 without a record; only a completed run is logged.
    if (TARNSchedTaskRun(task.get(), &status, comment, sizeof(comment)) != 0) {
        return 1;
    }
    record(id, status, comment);
    return status == TARN_SCHED_RUN_SUCCESS ? 0 : 1;
}
