// Backend tarnautopower: the power-on and power-off times of the power schedule file shown as
// tasks. Power-off times become crontab lines of the feasibility check, which then switches the
// appliance off; power-on times are handed to the power controller, since the system is off
// when they come.
#include <cstdio>
#include <cstring>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "command_run.h"
#include "power_entry.h"
#include "power_sched_file.h"
#include "sched_backend.h"
#include "store_files.h"
#include "tarnpowerctl.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/schedule.h"
#include "task_properties.h"

namespace tarnsched {
namespace {

// Held by create, edit and remove from the read of the schedule file through its write and the
// hardware sync, so two changes never interleave.
constexpr const char *kLockFile = "/tmp/lock/power_sched.lock";
// The command of every power-off crontab line; it is also the text by which old lines are found
// and removed.
constexpr const char *kPowerOffCheck = "/usr/tarn/bin/tarn_poweroff_feasible_check";

// Linear search by the id that power_entry_id() derives from the kind and the entry; returns the
// first matching index or -1.
int find_entry(const std::vector<PowerEntry> &entries, PowerKind kind, long id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (power_entry_id(kind, entries[i]) == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only enabled entries are passed, and all of them in one call, so a disabled or removed entry no
// longer reaches the power controller.
bool program_power_on(const PowerSchedule &schedule) {
    std::vector<TARN_AUTO_POWERON> times;
    for (const PowerEntry &entry : schedule.on) {
        if (entry.enabled) {
            times.push_back({entry.weekdays, entry.hour, entry.minute});
        }
    }
    return TARNAutoPowerOnSet(times.data(), static_cast<int>(times.size())) == 0;
}

// Clears every old power-off line first, from the crontab file when it exists and from the
// schedule by command, then adds one line per enabled entry, so times dropped from the file do not
// stay behind. A failure inside the loop returns false with the earlier lines already set.
bool schedule_power_off(const PowerSchedule &schedule) {
    if (access(TARN_CRONTAB_PATH, F_OK) == 0 &&
        TLIBCFileRemoveLine(TARN_CRONTAB_PATH, kPowerOffCheck) < 0) {
        syslog(LOG_ERR, "%s:%d Failed to remove line in crontab (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return false;
    }
    if (TARNScheduleRemove(kPowerOffCheck) != 0) {
        syslog(LOG_ERR, "%s:%d Failed to kill crontab task (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return false;
    }
    for (const PowerEntry &entry : schedule.off) {
        if (!entry.enabled) {
            continue;
        }
        TARNSCHEDULE line{};
        line.weekdays = entry.weekdays;
        // Start and end hour are the same, so the line covers the single hour of the entry.
        line.startHour = line.endHour = entry.hour;
        line.minute = entry.minute;
        std::snprintf(line.szCommand, sizeof(line.szCommand), "%s", kPowerOffCheck);
        const int set = TARNScheduleSet(&line, 1);
        if (set != 0) {
            syslog(LOG_ERR, "%s:%d TARNScheduleSet Error %d", __FILE_NAME__, __LINE__, set);
            return false;
        }
    }
    return true;
}

// Returns 0 only when the file was read and both the power-on times and the power-off lines were
// set. A failed read or a failed power-on call leaves the power-off lines untouched, since the ||
// stops before schedule_power_off().
int sync() {
    PowerSchedule schedule;
    bool ok = power_schedule_read(schedule);
    if (ok && !program_power_on(schedule)) {
        syslog(LOG_ERR, "%s:%d set auto poweron failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        ok = false;
    }
    if (!ok || !schedule_power_off(schedule)) {
        syslog(LOG_ERR, "%s:%d Set Power Off Schedule ERROR! " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 0;
}

/* Replaces (or appends) the entry of the id with the task's entry, or removes it without a
 * task. 1 when the file was written, 0 when there was nothing to do, -1 on error. */
int store_entry(long id, const TARN_SCHED_TASK *pTask) {
    // An id that does not decode belongs to no power entry, so there is nothing to do.
    const auto decoded = power_id_decode(id);
    if (!decoded) {
        return 0;
    }
    PowerSchedule schedule;
    if (!power_schedule_read(schedule)) {
        syslog(LOG_ERR, "%s:%d Get auto poweron conf failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    // A reference into the schedule, so the changes below are part of what power_schedule_write()
    // stores.
    std::vector<PowerEntry> &entries = schedule.of(decoded->first);
    const int found = find_entry(entries, decoded->first, id);
    if (pTask != nullptr) {
        const PowerEntry entry = power_entry_from_task(*pTask);
        if (found >= 0) {
            entries[static_cast<size_t>(found)] = entry;
        } else if (entries.size() < kPowerEntriesMax) {
            entries.push_back(entry);
        } else {
            TLIBC_ERR_SET(TLIBC_ERR_NO_SPACE);
            syslog(LOG_ERR, "%s:%d Convert to autopower schedule failed. ", __FILE_NAME__,
                   __LINE__);
            return -1;
        }
    } else if (found >= 0) {
        // Later entries move down by one, so their positions, which are handed to
        // power_entry_to_task() as indices, change.
        entries.erase(entries.begin() + found);
    } else {
        // Neither a task nor a matching entry: the file is not written and the caller gets 0.
        return 0;
    }
    if (!power_schedule_write(schedule)) {
        syslog(LOG_ERR, "%s:%d TARNAutoPowerConfSet failed. num:[%d] " TLIBC_ERR_POS_FMT,
               __FILE_NAME__, __LINE__, static_cast<int>(entries.size()), TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 1;
}

// The app args must be exactly "poweron" or "poweroff"; the other values are checked by
// task_values_valid().
bool valid_power_task(const TARN_SCHED_TASK &task) {
    if (std::strcmp(task.szAppArgs, "poweron") != 0 &&
        std::strcmp(task.szAppArgs, "poweroff") != 0) {
        syslog(LOG_ERR, "%s:%d Invalid app args for power [%s]", __FILE_NAME__, __LINE__,
               task.szAppArgs);
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return false;
    }
    return task_values_valid(task);
}

int create(PTARN_SCHED_TASK pTask) {
    if (!valid_power_task(*pTask)) {
        return -1;
    }
    // valid_power_task() has already limited the args to these two words.
    const PowerKind kind =
        std::strcmp(pTask->szAppArgs, "poweron") == 0 ? PowerKind::On : PowerKind::Off;
    // The id comes from the kind and the entry values, so creating a task with the same values as
    // a stored one finds it in store_entry() and replaces it instead of adding a second.
    pTask->id = static_cast<int32_t>(power_entry_id(kind, power_entry_from_task(*pTask)));
    pTask->backend = TARN_SCHED_BACKEND_TARNAUTOPOWER;
    if (pTask->szName[0] == '\0') {
        std::snprintf(pTask->szName, sizeof(pTask->szName), "Power task");
    }
    // sync() runs before the lock's destructor, so the hardware is set while the lock is still
    // held.
    StoreLock lock(kLockFile);
    if (!lock.held() || store_entry(pTask->id, pTask) < 0) {
        return -1;
    }
    return sync();
}

int edit(PTARN_SCHED_TASK pTask) {
    // The id must decode as a power id; the app args are not checked again here.
    if (!power_id_owned(pTask->id) || !task_values_valid(*pTask)) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    StoreLock lock(kLockFile);
    if (!lock.held() || store_entry(pTask->id, pTask) < 0) {
        return -1;
    }
    if (sync() != 0) {
        syslog(LOG_ERR, "%s:%d sync hw autopower failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 0;
}

int remove(long id) {
    StoreLock lock(kLockFile);
    if (!lock.held()) {
        return -1;
    }
    // 1 when an entry was removed, 0 when the id is not a power id or has no entry, -1 on error;
    // only a removal triggers a sync.
    const int removed = store_entry(id, nullptr);
    if (removed > 0 && sync() != 0) {
        syslog(LOG_ERR, "%s:%d sync power hw failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return removed;
}

int get_default(PTARN_SCHED_TASK pTask) {
    task_set_defaults(*pTask, TARN_SCHED_BACKEND_TARNAUTOPOWER);
    return 0;
}

bool owns_id(long id) {
    return power_id_owned(id);
}

// Returns 1 only when the entry was found and its next trigger could be computed, 0 when there is
// no such entry.
int get_by_id(long id, PTARN_SCHED_TASK pTask) {
    const auto decoded = power_id_decode(id);
    if (!decoded) {
        return 0;
    }
    PowerSchedule schedule;
    if (!power_schedule_read(schedule)) {
        return -1;
    }
    const int found = find_entry(schedule.of(decoded->first), decoded->first, id);
    if (found < 0) {
        return 0;
    }
    power_entry_to_task(decoded->first, schedule.of(decoded->first)[static_cast<size_t>(found)],
                        found, false, *pTask);
    return TARNSchedTaskNextTrigger(pTask) == 0 ? 1 : -1;
}

int run(const TARN_SCHED_TASK *pTask, int *pStatusCode, char *szComment, int cbComment) {
    if (!run_arguments_valid(pTask, pStatusCode, szComment, cbComment)) {
        return -1;
    }
    // Power-on tasks report success without running anything, as the power controller switches the
    // appliance on; power-off runs the check command with owner 0.
    if (std::strcmp(pTask->szAppArgs, "poweroff") != 0) {
        *pStatusCode = TARN_SCHED_RUN_SUCCESS;
        return 0;
    }
    run_shell_command(kPowerOffCheck, 0, pStatusCode, szComment, cbComment);
    return 0;
}

int get_list(PTARN_SCHED_TASK *ppList, TaskFilter filter) {
    PowerSchedule schedule;
    if (!power_schedule_read(schedule)) {
        syslog(LOG_ERR, "%s:%d Get auto poweron conf failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    // New tasks are appended after whatever the list already holds.
    PTARN_SCHED_TASK *tail = ppList;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    int added = 0;
    // Power-on entries come before power-off ones.
    for (const PowerKind kind : {PowerKind::On, PowerKind::Off}) {
        const std::vector<PowerEntry> &entries = schedule.of(kind);
        for (size_t i = 0; i < entries.size(); ++i) {
            PTARN_SCHED_TASK task = TARNSchedTaskAlloc();
            if (task == nullptr) {
                syslog(LOG_ERR, "%s:%d malloc TARN_SCHED_TASK failed.", __FILE_NAME__, __LINE__);
                // Tasks already linked stay on the caller's list.
                return -1;
            }
            power_entry_to_task(kind, entries[i], static_cast<int>(i), true, *task);
            // Entries whose next trigger cannot be computed, or that the filter rejects, are freed
            // and left out without ending the list.
            if (TARNSchedTaskNextTrigger(task) != 0 || (filter != nullptr && !filter(task))) {
                TARNSchedTaskFree(task);
                continue;
            }
            *tail = task;
            tail = &task->next;
            ++added;
        }
    }
    return added;
}

} // namespace

bool backend_tarnautopower_init(TARN_SCHED_BACKEND &backend, const char *szName) {
    // The name must be exactly "tarnautopower"; otherwise the table is left unchanged.
    if (std::strcmp(szName, "tarnautopower") != 0) {
        syslog(LOG_ERR, "%s:%d backend name is mismatch for tarnautopower!! [%s]", __FILE_NAME__,
               __LINE__, szName);
        return false;
    }
    backend = {TARN_SCHED_BACKEND_TARNAUTOPOWER,
               "tarnautopower",
               sync,
               create,
               edit,
               remove,
               get_default,
               owns_id,
               get_by_id,
               run,
               get_list};
    return true;
}

} // namespace tarnsched
