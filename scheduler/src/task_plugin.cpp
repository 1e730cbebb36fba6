// The "task_scheduler" plugin call with the old and new task as ORG_ and NEW_ parameters.
#include "task_plugin.h"

#include <cstdio>
#include <string>
#include <syslog.h>

#include "tarnsdk/error.h"
#include "tarnsdk/plugin.h"

namespace tarnsched {
namespace {

// Each parameter value passed to the plugin is cut to this many characters. For example, a
// 40-character name reaches the plugin as its first 31.
constexpr size_t kValueMax = 31;

/* Sets the parameters of one task under the prefix ("ORG_" or "NEW_"); a missing task sets
 * none. */
bool set_task_params(PTLIBPLUGIN plugin, const char *szPrefix, const TARN_SCHED_TASK *pTask) {
    // TARNSchedTaskCreate passes no old record, so in that call only NEW_ parameters exist.
    if (pTask == nullptr) {
        return true;
    }
    const struct {
        const char *name;
        std::string value;
    } params[] = {
        {"TASK_ID", std::to_string(static_cast<long>(pTask->id))},
        {"BACKEND", std::to_string(static_cast<long>(pTask->backend))},
        {"OWNER", std::to_string(pTask->owner)},
        {"NAME", pTask->szName},
        {"STATE", std::to_string(pTask->state)},
        {"TYPE", std::to_string(pTask->type)},
        {"APP", pTask->szApp},
        {"YEAR", std::to_string(pTask->startYear)},
        {"MONTH", std::to_string(pTask->startMonth)},
        {"DAY", std::to_string(pTask->startDay)},
        {"HOUR", std::to_string(pTask->runHour)},
        {"MIN", std::to_string(pTask->runMin)},
        {"REPEAT_HOUR", std::to_string(pTask->repeatHour)},
        {"LAST_WORK_HOUR", std::to_string(pTask->lastWorkHour)},
        {"WEEK", pTask->szWeek},
    };
    for (const auto &param : params) {
        // The key is the prefix plus the name, for example "ORG_TASK_ID" or "NEW_WEEK". The first
        // failed set stops the remaining ones.
        const std::string key = std::string(szPrefix) + param.name;
        if (TLIBCPluginParamSet(plugin, key.c_str(), param.value.substr(0, kValueMax).c_str()) !=
            0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool run_task_plugin(const char *szAction, const char *szPhase, int result,
                     const TARN_SCHED_TASK *pOld, const TARN_SCHED_TASK *pNew) {
    PTLIBPLUGIN plugin = TLIBCPluginInit("task_scheduler");
    if (plugin == nullptr) {
        syslog(LOG_ERR, "%s:%d Fail to do plugin init" TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
        return false;
    }
    // The steps run in order and stop at the first failure: RESULT, then the old task, the new
    // task, and finally the plugin run. A negative run result counts as a failure.
    const bool ran = TLIBCPluginParamSet(plugin, "RESULT", std::to_string(result).c_str()) == 0 &&
                     set_task_params(plugin, "ORG_", pOld) &&
                     set_task_params(plugin, "NEW_", pNew) &&
                     TLIBCPluginRun(plugin, szAction, szPhase) >= 0;
    // Exit is called whenever init succeeded. Its failure makes the whole call fail, even when the
    // run itself succeeded.
    if (TLIBCPluginExit(plugin) != 0) {
        syslog(LOG_ERR, "%s:%d Fail to do plugin exit" TLIBC_ERR_POS_FMT, __FILE_NAME__, __LINE__,
               TLIBC_ERR_POS_ARGS);
        return false;
    }
    return ran;
}

} // namespace tarnsched
