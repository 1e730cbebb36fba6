// Backend tarnschedule: every task is one section of the task file, and every enabled task one
// line of the crontab block that runs the task runner with its id.
//
// Lookups read the working copy "/tmp/scheduled_tasks". A change is made on a private working
// file (a copy of it), which then replaces the persistent store and the working copy, each in
// one rename. Savers hold the store lock from the first read to the crontab rewrite, so two of
// them never lose each other's change.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "command_run.h"
#include "crontab_block.h"
#include "sched_backend.h"
#include "section_hash.h"
#include "store_files.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "tarnsdk/section_each.h"
#include "task_ids.h"
#include "task_properties.h"

namespace tarnsched {
namespace {

constexpr const char *kLockFile = "/tmp/lock/scheduled_tasks.lock";
constexpr const char *kWorkPrefix = "/tmp/scheduled_tasks.tmp";
constexpr int kHashStart = 4096;

bool file_exists(const char *szPath) {
    return access(szPath, F_OK) == 0;
}

/* Working files and temporary copies left by savers that were killed: under the lock nobody
 * else writes them. */
void remove_stale_working_files() {
    for (const char *dir : {"/tmp", "/usr/tarn/etc"}) {
        DIR *entries = opendir(dir);
        if (entries == nullptr) {
            continue;
        }
        while (const dirent *entry = readdir(entries)) {
            if (std::strncmp(entry->d_name, "scheduled_tasks.", 16) == 0) {
                unlink((std::string(dir) + "/" + entry->d_name).c_str());
            }
        }
        closedir(entries);
    }
}

/* Removes the working file in every case. */
class WorkingFile {
  public:
    WorkingFile() : path_(std::string(kWorkPrefix) + "." + std::to_string(getpid())) {}
    ~WorkingFile() { unlink(path_.c_str()); }
    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;
    const char *path() const { return path_.c_str(); }

  private:
    std::string path_;
};

bool copy_or_log(const char *szFrom, const char *szTo) {
    if (copy_file_whole(szFrom, szTo)) {
        return true;
    }
    syslog(LOG_ERR, "%s:%d Copy sched conf failed. [%s] -> [%s] " TLIBC_ERR_POS_FMT, __FILE_NAME__,
           __LINE__, szFrom, szTo, TLIBC_ERR_POS_ARGS);
    return false;
}

/* Writes the task's section (or, without a task, removes the section of the id) through a
 * working file into both task files. 1 changed, 0 nothing to remove, -1 on error. */
int save_section(const TARN_SCHED_TASK *pTask, long id) {
    if (pTask == nullptr && !file_exists(TARN_SCHED_TASK_WORK_FILE)) {
        return 0;
    }
    WorkingFile working;
    if (file_exists(TARN_SCHED_TASK_WORK_FILE)) {
        if (!copy_or_log(TARN_SCHED_TASK_WORK_FILE, working.path())) {
            return -1;
        }
    } else if (TLIBCFileTouch(working.path()) < 0) {
        syslog(LOG_ERR, "%s:%d TLIBCFileTouch [%s] failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, working.path(), TLIBC_ERR_POS_ARGS);
        return -1;
    }
    const std::string section = std::to_string(id);
    if (pTask != nullptr) {
        tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kHashStart));
        PTLIBSZHASH raw = hash.release();
        const int converted = raw != nullptr ? TARNSchedTaskToHash(&raw, pTask) : -1;
        hash.reset(raw);
        if (converted != 0) {
            return -1;
        }
        const int set =
            TLIBCFileSetSection(working.path(), section.c_str(), nullptr, hash.get(), nullptr);
        if (set < 0 || (set == 0 && TLIBCFileAddSection(working.path(), section.c_str(), hash.get(),
                                                        nullptr) != 1)) {
            return -1;
        }
    } else {
        const int removed = TLIBCFileRemoveSection(working.path(), section.c_str());
        if (removed <= 0) {
            return removed;
        }
    }
    return copy_or_log(working.path(), TARN_SCHED_TASK_FILE) &&
                   copy_or_log(working.path(), TARN_SCHED_TASK_WORK_FILE)
               ? 1
               : -1;
}

/* Appends the task of each section to a list. */
struct ListBuilder {
    PTARN_SCHED_TASK *ppTail;
    TaskFilter filter;
    int added = 0;
};

int add_section_task(const char *szSection, const TLIBSZHASH *pHash, void *pCtx) {
    auto &builder = *static_cast<ListBuilder *>(pCtx);
    PTARN_SCHED_TASK task = TARNSchedTaskAlloc();
    if (task == nullptr) {
        syslog(LOG_ERR, "%s:%d malloc TARN_SCHED_TASK failed. key:[%s]", __FILE_NAME__, __LINE__,
               szSection);
        return -1;
    }
    if (TARNSchedTaskFromHash(pHash, task) != 0 || TARNSchedTaskNextTrigger(task) != 0 ||
        (builder.filter != nullptr && !builder.filter(task))) {
        // A section that does not load is left out of the list rather than ending it.
        TARNSchedTaskFree(task);
        return 0;
    }
    *builder.ppTail = task;
    builder.ppTail = &task->next;
    ++builder.added;
    return 0;
}

int get_list(PTARN_SCHED_TASK *ppList, TaskFilter filter) {
    if (!file_exists(TARN_SCHED_TASK_WORK_FILE)) {
        return 0;
    }
    PTARN_SCHED_TASK *tail = ppList;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    ListBuilder builder{tail, filter};
    if (TLIBCFileForEachSection(TARN_SCHED_TASK_WORK_FILE, add_section_task, &builder) < 0) {
        return -1;
    }
    return builder.added;
}

int get_by_id(long id, PTARN_SCHED_TASK pTask) {
    if (!file_exists(TARN_SCHED_TASK_WORK_FILE)) {
        return 0;
    }
    tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kHashStart));
    if (!hash) {
        return -1;
    }
    PTLIBSZHASH raw = hash.release();
    const int entries =
        TLIBCFileGetSection(TARN_SCHED_TASK_WORK_FILE, std::to_string(id).c_str(), &raw);
    hash.reset(raw);
    if (entries <= 0) {
        return entries;
    }
    if (TARNSchedTaskFromHash(hash.get(), pTask) != 0) {
        return -1;
    }
    pTask->backend = TARN_SCHED_BACKEND_TARNSCHEDULE;
    return TARNSchedTaskNextTrigger(pTask) == 0 ? 1 : -1;
}

int get_default(PTARN_SCHED_TASK pTask) {
    task_set_defaults(*pTask, TARN_SCHED_BACKEND_TARNSCHEDULE);
    return 0;
}

/* The crontab lines of the tasks that load, by id. One scratch record serves every section:
 * the block needs no list of full records. */
struct BlockBuilder {
    PTARN_SCHED_TASK scratch;
    std::vector<std::pair<long, std::string>> lines;
};

int add_section_line(const char *, const TLIBSZHASH *pHash, void *pCtx) {
    auto &builder = *static_cast<BlockBuilder *>(pCtx);
    if (TARNSchedTaskFromHash(pHash, builder.scratch) == 0 &&
        builder.scratch->state == TARN_SCHED_STATE_ENABLED &&
        task_has_crontab_line(*builder.scratch)) {
        builder.lines.emplace_back(builder.scratch->id, task_crontab_line(*builder.scratch));
    }
    return 0;
}

/* The crontab block from the stored tasks in id order. */
int sync_crontab() {
    BlockBuilder builder{TARNSchedTaskAlloc(), {}};
    int result = -1;
    if (builder.scratch == nullptr ||
        (file_exists(TARN_SCHED_TASK_WORK_FILE) &&
         TLIBCFileForEachSection(TARN_SCHED_TASK_WORK_FILE, add_section_line, &builder) < 0)) {
        syslog(LOG_ERR, "%s:%d get task list failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
    } else {
        std::stable_sort(builder.lines.begin(), builder.lines.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::string block;
        for (const auto &line : builder.lines) {
            block += line.second;
        }
        if (rewrite_crontab_block(block)) {
            result = 0;
        } else {
            syslog(LOG_ERR, "%s:%d sync task list failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
                   __LINE__, TLIBC_ERR_POS_ARGS);
        }
    }
    if (builder.scratch != nullptr) {
        TARNSchedTaskFree(builder.scratch);
    }
    return result;
}

int sync() {
    StoreLock lock(kLockFile);
    return lock.held() ? sync_crontab() : -1;
}

/* Saves under the lock, then brings the crontab in step. */
int save_and_sync(const TARN_SCHED_TASK *pTask, long id) {
    const int saved = save_section(pTask, id);
    if (saved < 0) {
        syslog(LOG_ERR, "%s:%d set task failed. [%ld] " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               id, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    if (saved > 0 && sync_crontab() != 0) {
        syslog(LOG_ERR, "%s:%d sync crontab failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return saved;
}

/* The ids of all sections, also of those that do not load, so that a new task never takes
 * the place of a damaged one. */
std::vector<long> stored_ids() {
    std::vector<long> ids;
    PTLIBSZLIST names = file_exists(TARN_SCHED_TASK_WORK_FILE) ? TLIBCSzListAlloc(1024) : nullptr;
    const int count =
        names != nullptr ? TLIBCFileEnumSection(TARN_SCHED_TASK_WORK_FILE, &names) : 0;
    for (int i = 0; i < count; ++i) {
        if (const char *name = TLIBCSzListGet(names, i)) {
            char *end = nullptr;
            const long id = std::strtol(name, &end, 10);
            if (*end == '\0' && id > 0) {
                ids.push_back(id);
            }
        }
    }
    TLIBCSzListFree(names);
    return ids;
}

/* Values a task of the task file may be saved with. */
bool storable(const TARN_SCHED_TASK &task) {
    if (!task_has_crontab_line(task)) {
        syslog(LOG_ERR, "%s:%d A weekly task needs a day. week:[%s]", __FILE_NAME__, __LINE__,
               task.szWeek);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return false;
    }
    return task_values_valid(task);
}

int create(PTARN_SCHED_TASK pTask) {
    if (!storable(*pTask)) {
        return -1;
    }
    StoreLock lock(kLockFile);
    if (!lock.held()) {
        return -1;
    }
    remove_stale_working_files();
    const long id = lowest_free_id(stored_ids());
    if (pTask->szName[0] == '\0') {
        std::snprintf(pTask->szName, sizeof(pTask->szName), "Task %ld", id);
    }
    pTask->id = static_cast<int32_t>(id);
    pTask->backend = TARN_SCHED_BACKEND_TARNSCHEDULE;
    return save_and_sync(pTask, id) < 0 ? -1 : 0;
}

int edit(PTARN_SCHED_TASK pTask) {
    if (pTask->id < 1 || !storable(*pTask)) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    StoreLock lock(kLockFile);
    if (!lock.held()) {
        return -1;
    }
    remove_stale_working_files();
    return save_and_sync(pTask, pTask->id) < 0 ? -1 : 0;
}

int remove(long id) {
    StoreLock lock(kLockFile);
    if (!lock.held()) {
        return -1;
    }
    remove_stale_working_files();
    return save_and_sync(nullptr, id);
}

int run(const TARN_SCHED_TASK *pTask, int *pStatusCode, char *szComment, int cbComment) {
    if (!run_arguments_valid(pTask, pStatusCode, szComment, cbComment)) {
        return -1;
    }
    run_shell_command(pTask->szCmd, pTask->owner, pStatusCode, szComment, cbComment);
    return 0;
}

} // namespace

bool backend_tarnschedule_init(TARN_SCHED_BACKEND &backend, const char *szName) {
    if (std::strcmp(szName, "tarnschedule") != 0) {
        syslog(LOG_ERR, "%s:%d backend name is mismatch for tarnschedule!! [%s]", __FILE_NAME__,
               __LINE__, szName);
        return false;
    }
    backend = {TARN_SCHED_BACKEND_TARNSCHEDULE,
               "tarnschedule",
               sync,
               create,
               edit,
               remove,
               get_default,
               nullptr,
               get_by_id,
               run,
               get_list};
    return true;
}

} // namespace tarnsched
