// Timings of the task store inside the emulated appliance, on its own files: loading and
// saving a task file of 1,000 tasks, and a crontab sync of 1,000 enabled tasks against a bare
// rewrite of the same crontab bytes (temporary file, sync, rename: what any rewrite costs).
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sched_backend.h"
#include "store_files.h"
#include "tarnsched.h"
#include "tarnschedsetter.h"
#include "tarnsdk/schedule.h"
#include "tarnsdk/section.h"

namespace {

// The number of tasks in the file; the load check below requires exactly this count.
constexpr int kTasks = 1000;
// Each timing keeps the best of this many rounds.
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/* The task file of kTasks enabled tasks, written in one go as the store would. */
bool write_task_file() {
    // Writes one section per task, named by its id from 1 to kTasks, into the work file, then
    // copies it to the task file. One record and one hash are reused for every task.
    FILE *file = std::fopen(TARN_SCHED_TASK_WORK_FILE, "w");
    if (file == nullptr) {
        return false;
    }
    PTARN_SCHED_TASK task = TARNSchedTaskAlloc();
    PTLIBSZHASH hash = TLIBCSzHashAlloc(4096);
    bool ok = task != nullptr && hash != nullptr;
    for (int id = 1; ok && id <= kTasks; ++id) {
        task->id = id;
        SchedTaskSetName(task, ("bench task " + std::to_string(id)).c_str());
        SchedTaskSetCmd(task, "/usr/bin/backup --volume '/volume1/share one' --keep 7");
        SchedTaskSetApp(task, "TARN.Bench");
        SchedTaskSetAppName(task, "#bench#");
        SchedTaskSetAction(task, "#run#");
        SchedTaskSetRunHour(task, static_cast<unsigned>(id % 24));
        SchedTaskSetRunMin(task, static_cast<unsigned>(id % 60));
        if (id % 3 == 0) {
            SchedTaskSetTypeWeekly(task);
            SchedTaskSetWeek(task, "0101010");
        }
        ok = TARNSchedTaskToHash(&hash, task) == 0 &&
             TLIBCSzHash2File(file, std::to_string(id).c_str(), hash, nullptr) == 0;
    }
    TLIBCSzHashFree(hash);
    TARNSchedTaskFree(task);
    // The file is closed before copying so that all buffered bytes are in it.
    return std::fclose(file) == 0 && ok &&
           tarnsched::copy_file_whole(TARN_SCHED_TASK_WORK_FILE, TARN_SCHED_TASK_FILE);
}

/* The baseline: the same bytes written the way every rewrite writes them. */
bool bare_rewrite(const std::string &bytes) {
    // The temp file sits beside the crontab so that rename replaces it in one step on the same
    // file system.
    const std::string temp = std::string(TARN_CRONTAB_PATH) + ".bench";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && tarnsched::write_whole(fd, bytes) && fsync(fd) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok && rename(temp.c_str(), TARN_CRONTAB_PATH) == 0;
}

// Gives an empty string when the file cannot be opened.
std::string read_all(const char *path) {
    std::string text;
    if (FILE *file = std::fopen(path, "r")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

} // namespace

int main() {
    // The task file's directory may already exist, so the result is ignored.
    mkdir("/usr/tarn/etc", 0755);
    std::FILE *out = stdout;
    if (!write_task_file() || TARNSchedBackendInit() != 0) {
        std::fprintf(stderr, "bench: cannot prepare the task file\n");
        return 1;
    }
    const tarnsched::TARN_SCHED_BACKEND *store =
        tarnsched::backend_by_id(TARN_SCHED_BACKEND_TARNSCHEDULE);
    // Starting at 1e9 seconds lets std::min keep the fastest round.
    double load = 1e9, save = 1e9, sync = 1e9, bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        PTARN_SCHED_TASK list = nullptr;
        const int loaded = TARNSchedTaskListGet(&list);
        load = std::min(load, seconds_since(start));
        // Any task count other than kTasks, including tasks from another backend, fails the run.
        if (loaded != kTasks) {
            std::fprintf(stderr, "bench: loaded %d tasks\n", loaded);
            return 1;
        }
        // The list holds kTasks entries, so a second entry exists.
        PTARN_SCHED_TASK edited = list->next;
        // Using the round number as the minute makes each save change the record.
        SchedTaskSetRunMin(edited, static_cast<unsigned>(round));
        start = Clock::now();
        const int saved = TARNSchedTaskEdit(edited);
        save = std::min(save, seconds_since(start));
        TARNSchedTaskListFree(list);
        start = Clock::now();
        // The sync is timed first. The crontab it produced is then read and rewritten unchanged as
        // the baseline, so both timings handle the same bytes.
        const int synced = store->sync();
        sync = std::min(sync, seconds_since(start));
        const std::string bytes = read_all(TARN_CRONTAB_PATH);
        start = Clock::now();
        const bool rewritten = bare_rewrite(bytes);
        bare = std::min(bare, seconds_since(start));
        if (saved != 0 || synced != 0 || !rewritten) {
            std::fprintf(stderr, "bench: save, sync or rewrite failed\n");
            return 1;
        }
    }
    std::fprintf(out, "task file of %d tasks (best of %d):\n", kTasks, kRounds);
    std::fprintf(out, "  load (list of all tasks)   %8.2f ms  %6.2f us/task\n", load * 1e3,
                 load * 1e6 / kTasks);
    // The per-task figure spreads the time of one edit over all tasks in the file.
    std::fprintf(out, "  save (edit of one task)    %8.2f ms  %6.2f us/task in the file\n",
                 save * 1e3, save * 1e6 / kTasks);
    std::fprintf(out, "  crontab sync               %8.2f ms  %6.2f us/task\n", sync * 1e3,
                 sync * 1e6 / kTasks);
    std::fprintf(out, "  bare rewrite, same bytes   %8.2f ms\n", bare * 1e3);
    // The ratio shows how far the sync costs more than rewriting its own output.
    std::fprintf(out, "  sync / bare rewrite        %8.2f  (aim: 3 or less)\n", sync / bare);
    return 0;
}
