// Allocation of task records and task lists.
#include <cerrno>
#include <cstdlib>
#include <syslog.h>

#include "tarnsched.h"
#include "tarnsdk/error.h"
#include "task_properties.h"

extern "C" {

// Returns a zero-filled record, so every field that task_set_defaults leaves alone starts at zero
// and next starts null. Release it with TARNSchedTaskFree, or with TARNSchedTaskListFree once it
// is linked into a list.
PTARN_SCHED_TASK TARNSchedTaskAlloc(void) {
    auto *task = static_cast<PTARN_SCHED_TASK>(std::calloc(1, sizeof(TARN_SCHED_TASK)));
    if (task == nullptr) {
        syslog(LOG_ERR, "%s:%d Allocate TARN_SCHED_TASK failed. %m", __FILE_NAME__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    tarnsched::task_set_defaults(*task, TARN_SCHED_BACKEND_TARNSCHEDULE);
    return task;
}

int TARNSchedTaskFree(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Releases only this record. Records linked through next stay allocated.
    std::free(pTask);
    return 0;
}

void TARNSchedTaskListFree(PTARN_SCHED_TASK pList) {
    while (pList != nullptr) {
        // next must be read before the free, because the record cannot be touched afterwards.
        PTARN_SCHED_TASK next = pList->next;
        std::free(pList);
        pList = next;
    }
}

} // extern "C"
