// The generic task operations: each finds the backend that owns the task and calls it.
#include <cstdio>
#include <memory>
#include <syslog.h>

#include "sched_backend.h"
#include "tarnsdk/error.h"
#include "task_plugin.h"

namespace {

using tarnsched::TARN_SCHED_BACKEND;

// Called at the start of every operation that uses backends. line is the caller's line, so the log
// points at the operation that failed.
bool init_backends(int line) {
    if (TARNSchedBackendInit() == 0) {
        return true;
    }
    syslog(LOG_ERR, "%s:%d Init backend failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, line,
           TLIBC_ERR_POS_ARGS);
    return false;
}

/* The backend named in the record, logged as missing for the operation when there is none. */
const TARN_SCHED_BACKEND *record_backend(const TARN_SCHED_TASK *pTask, const char *szOperation) {
    // The backend is chosen by the backend id stored in the record, so the caller must have set
    // it. When none matches, null is returned after logging and setting TLIBC_ERR_NOT_FOUND.
    const TARN_SCHED_BACKEND *backend = tarnsched::backend_by_id(pTask->backend);
    if (backend == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        syslog(LOG_ERR, "%s:%d No %s backend (%ld) is found for task [%ld] ", __FILE_NAME__,
               __LINE__, szOperation, static_cast<long>(pTask->backend),
               static_cast<long>(pTask->id));
    }
    return backend;
}

// Lets TaskPtr release a record from TARNSchedTaskAlloc through TARNSchedTaskFree on every return
// path.
struct TaskDeleter {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};
using TaskPtr = std::unique_ptr<TARN_SCHED_TASK, TaskDeleter>;

// A plugin failure is only logged; the operation's own result is returned unchanged.
void plugin_or_log(const char *szAction, const char *szPhase, int result,
                   const TARN_SCHED_TASK *pOld, const TARN_SCHED_TASK *pNew) {
    if (!tarnsched::run_task_plugin(szAction, szPhase, result, pOld, pNew)) {
        syslog(LOG_ERR, "%s:%d Fail to execute task plugin (%s)", __FILE_NAME__, __LINE__, szPhase);
    }
}

} // namespace

extern "C" {

int TARNSchedTaskGet(long id, PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    // Backends are tried in index order until backend_at returns null. A backend without owns_id
    // is asked about every id.
    for (int i = 0; const TARN_SCHED_BACKEND *backend = tarnsched::backend_at(i); ++i) {
        if (backend->owns_id != nullptr && !backend->owns_id(id)) {
            continue;
        }
        // A negative get_by_id result is an error and ends the search. A positive result means
        // found. Zero lets the next backend try.
        const int found = backend->get_by_id(id, pTask);
        if (found < 0) {
            syslog(LOG_ERR,
                   "%s:%d Failed to get_by_id for backend [%d] id:[%ld] " TLIBC_ERR_POS_FMT,
                   __FILE_NAME__, __LINE__, backend->id, id, TLIBC_ERR_POS_ARGS);
            return -1;
        }
        if (found > 0) {
            return 0;
        }
    }
    TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
    syslog(LOG_ERR, "%s:%d No %s backend is found for task [%ld] ", __FILE_NAME__, __LINE__,
           "get_by_id", id);
    return -1;
}

int TARNSchedTaskGetDefault(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    // pTask->backend must already name a backend. That backend's get_default fills the rest of the
    // record.
    const TARN_SCHED_BACKEND *backend = record_backend(pTask, "get_default");
    return backend != nullptr ? backend->get_default(pTask) : -1;
}

int TARNSchedTaskLoad(long id, PTARN_SCHED_TASK pTask) {
    // Ids below TARN_SCHED_NEW_ID are refused. The new id loads the default record, and any other
    // id searches the backends.
    if (pTask == nullptr || id < TARN_SCHED_NEW_ID) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return id == TARN_SCHED_NEW_ID ? TARNSchedTaskGetDefault(pTask) : TARNSchedTaskGet(id, pTask);
}

int TARNSchedTaskCreate(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    const TARN_SCHED_BACKEND *backend = record_backend(pTask, "create");
    if (backend == nullptr) {
        return -1;
    }
    const int result = backend->create(pTask);
    // The POST hook runs whether or not create succeeded, with the result passed as RESULT. There
    // is no old record, so only NEW_ parameters are set.
    plugin_or_log("task_create", "POST", result, nullptr, pTask);
    return result < 0 ? -1 : 0;
}

int TARNSchedTaskEdit(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    // The stored version is loaded first so the plugin can see the old values as ORG_ and the new
    // record as NEW_. An id that no backend holds fails here, before any hook runs.
    TaskPtr stored(TARNSchedTaskAlloc());
    if (!stored) {
        return -1;
    }
    if (TARNSchedTaskGet(pTask->id, stored.get()) != 0) {
        syslog(LOG_ERR, "%s:%d get task failed. id:[%ld] " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, static_cast<long>(pTask->id), TLIBC_ERR_POS_ARGS);
        return -1;
    }
    // The backend comes from the edited record's backend field, not from the stored copy.
    const TARN_SCHED_BACKEND *backend = record_backend(pTask, "edit");
    if (backend == nullptr) {
        return -1;
    }
    // The PRE hook gets result 0 and runs before the backend changes anything.
    plugin_or_log("task_edit", "PRE", 0, stored.get(), pTask);
    const int result = backend->edit(pTask);
    if (result < 0) {
        syslog(LOG_ERR, "%s:%d Failed to %s for backend [%ld] id:[%ld] " TLIBC_ERR_POS_FMT,
               __FILE_NAME__, __LINE__, "edit", static_cast<long>(backend->id),
               static_cast<long>(pTask->id), TLIBC_ERR_POS_ARGS);
    }
    // POST runs even after a failed edit, carrying the negative result.
    plugin_or_log("task_edit", "POST", result, stored.get(), pTask);
    return result < 0 ? -1 : 0;
}

int TARNSchedTaskSave(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The id alone chooses between creating and editing. For example, a record loaded with
    // TARNSchedTaskLoad(TARN_SCHED_NEW_ID, ...) is created.
    if (pTask->id == TARN_SCHED_NEW_ID) {
        if (TARNSchedTaskCreate(pTask) != 0) {
            syslog(LOG_ERR, "%s:%d Add task failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
                   TLIBC_ERR_POS_ARGS);
            return -1;
        }
        return 0;
    }
    if (TARNSchedTaskEdit(pTask) != 0) {
        syslog(LOG_ERR, "%s:%d Set task failed. [%ld] " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               static_cast<long>(pTask->id), TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 0;
}

int TARNSchedTaskDelete(long id) {
    if (!init_backends(__LINE__)) {
        return -1;
    }
    // Every backend that may own the id is asked in turn. A backend returning 0 lets the loop go
    // on, and the first non-zero result, positive or negative, is returned as it is. If every
    // backend returns 0, the result is 0.
    for (int i = 0; const TARN_SCHED_BACKEND *backend = tarnsched::backend_at(i); ++i) {
        if (backend->owns_id == nullptr || backend->owns_id(id)) {
            const int removed = backend->remove(id);
            if (removed != 0) {
                return removed;
            }
        }
    }
    return 0;
}

int TARNSchedTaskRun(const TARN_SCHED_TASK *pTask, int *pStatusCode, char *szComment,
                     int cbComment) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    // cbComment and the output pointers go to the owning backend's run unchanged.
    const TARN_SCHED_BACKEND *backend = record_backend(pTask, "run");
    return backend != nullptr ? backend->run(pTask, pStatusCode, szComment, cbComment) : -1;
}

int TARNSchedTaskListGet(PTARN_SCHED_TASK *ppList) {
    if (ppList == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!init_backends(__LINE__)) {
        return -1;
    }
    int total = 0;
    for (int i = 0; const TARN_SCHED_BACKEND *backend = tarnsched::backend_at(i); ++i) {
        // Each backend receives the same list head, and each non-negative return is summed into
        // the returned total. A negative return stops with -1, and whatever earlier backends put
        // on the list stays there.
        const int added = backend->get_list(ppList, nullptr);
        if (added < 0) {
            return -1;
        }
        total += added;
    }
    return total;
}

} // extern "C"
