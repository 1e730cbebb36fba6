// TARNSchedTaskNextTrigger: the next run of a task from the current local time.
#include <ctime>
#include <syslog.h>

#include "next_trigger.h"
#include "tarnsdk/error.h"

extern "C" int TARNSchedTaskNextTrigger(PTARN_SCHED_TASK pTask) {
    if (pTask == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The local time is read once, so the result is worked out against a single instant.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        syslog(LOG_ERR, "%s:%d get date failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
        return -1;
    }
    // On failure, szNextTriggerTime keeps its previous text.
    const std::optional<std::string> text = tarnsched::next_trigger_text(*pTask, local);
    if (!text) {
        syslog(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " TLIBC_ERR_POS_FMT,
               __FILE_NAME__, __LINE__, static_cast<long>(pTask->id), TLIBC_ERR_POS_ARGS);
        return -1;
    }
    // The text is cut to fit the member and is always terminated.
    std::snprintf(pTask->szNextTriggerTime, sizeof(pTask->szNextTriggerTime), "%s", text->c_str());
    return 0;
}
