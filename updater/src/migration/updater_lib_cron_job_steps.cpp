// Crontab jobs of old releases whose programs were replaced: the scheduled power-off now goes
// through a check that nothing keeps the appliance busy, and the automatic update check is done
// by the upgrade tool. Each job keeps its days and times.
#include <cstdio>

#include "tarnsdk/error.h"
#include "tarnsdk/schedule.h"
#include "updater_lib_later_steps.h"

namespace {

constexpr const char *kOldPoweroff = "/sbin/poweroff";
constexpr const char *kPoweroffCheck = "/usr/tarn/bin/tarn_poweroff_feasible_check";
constexpr const char *kOldAutoUpdate = "/usr/tarn/bin/autoupdate.php";
constexpr const char *kAutoUpdateFetch = "/usr/tarn/sbin/tarnupgrade --fetch-all";

void set_command(TARNSCHEDULE &schedule, const char *szCommand) {
    snprintf(schedule.szCommand, sizeof(schedule.szCommand), "%s", szCommand);
}

} // namespace

// Every power-off line is replaced; the cron daemon is not asked to re-read the table, the
// services that start after this step do so.
extern "C" int UpdatePoweroffTask(void) {
    for (;;) {
        TARNSCHEDULE schedule{};
        const int found = TARNScheduleGet(kOldPoweroff, &schedule);
        if (found < 0) {
            TLIBC_LOG_ERR("Failed to get poweroff task");
            return -1;
        }
        if (found == 0) {
            return 0;
        }
        // A line that cannot be removed would be found again for ever; one that cannot be
        // written back ends the step so that the failure is seen.
        if (TARNScheduleRemoveNoHup(schedule.szCommand) < 0) {
            TLIBC_LOG_ERR("Failed to remove poweroff task " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return -1;
        }
        set_command(schedule, kPoweroffCheck);
        if (TARNScheduleSetNoHup(&schedule, 1) < 0) {
            TLIBC_LOG_ERR("Failed to set poweroff task " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return -1;
        }
    }
}

extern "C" int UpdateAutoUpdateSchedule(void) {
    TARNSCHEDULE schedule{};
    const int found = TARNScheduleGet(kOldAutoUpdate, &schedule);
    if (found <= 0) {
        return found < 0 ? -1 : 0;
    }
    if (TARNScheduleRemove(schedule.szCommand) < 0) {
        TLIBC_LOG_ERR("Fail to remove autoupdate schedule. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    set_command(schedule, kAutoUpdateFetch);
    if (TARNScheduleSet(&schedule, 0) < 0) {
        TLIBC_LOG_ERR("Fail to set autoupdate schedule. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    return 0;
}
