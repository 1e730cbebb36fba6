/* Fan table lookup: per-table readings with confirmation counts, merged into one command. */
#include "hwctrl/fan.h"

#include <syslog.h>

#include "tarnsdk/error.h"

namespace {

/* The level of a table that has no reading: no speed, read again in 20 seconds. */
FAN_TABLE_LEVEL_T gUnknownLevel = {0xFFFFFFFFu, FAN_SPEED_UNKNOWN, TEMPERATURE_ACTION_NONE, 20,
                                   6,           0xFFFFFFFFu};

// True while the table's period has not elapsed; a forced change makes every table due. The
// unsigned cast turns a clock that went backwards into a huge difference, which makes the table
// due. Example: last update at 100, now 110, period 20 gives 10 < 20, so the table is still
// pending.
bool period_pending(const FAN_CONFIG_HANDLE &handle, const VEXAD_FAN_STATUS &status, time_t now) {
    return !handle.blForceChange &&
           static_cast<unsigned int>(now - status.timeLastUpdate) < status.periodInSec;
}

/* Counts a reading of `level`; takes the level once it is confirmed (or forced). */
void apply_level(const FAN_CONFIG_HANDLE &handle, VEXAD_FAN_STATUS &status,
                 const FAN_TABLE_LEVEL_T &level, time_t now) {
    // A reading of the current level resets the count. A reading of any other level adds one, even
    // if the other levels differ from each other. With threshold 3, readings of levels 2, 3, 2
    // while at level 1 confirm on the third, taking level 2.
    if (static_cast<int>(level.level) == status.iLevel) {
        status.uiCurrentThreshold = 0;
    } else {
        status.uiCurrentThreshold++;
    }
    // status.threshold is the threshold of the level currently held. A fresh status has threshold
    // 0, so its first reading is taken at once.
    if (handle.blForceChange || status.uiCurrentThreshold >= status.threshold) {
        status.iLevel = static_cast<int>(level.level);
        status.threshold = level.threshold;
        status.periodInSec = level.periodInSec;
        status.speed = level.speed;
        status.action = level.action;
        status.uiCurrentThreshold = 0;
    }
    // The timestamp moves on every reading, confirmed or not, so the period restarts each time.
    status.timeLastUpdate = now;
}

/* Evaluates one table; true when its status went through the level step. */
bool update_table(FAN_CONFIG_HANDLE &handle, const FAN_TABLE_TYPE_T &table,
                  const FAN_TABLE_TYPE_T &firstTable, VEXAD_FAN_STATUS &status, time_t now,
                  BOOL &debugOn) {
    const char *name = TARNFanTableNameGet(table.name);
    const FAN_TABLE_OPS_T *ops = table.ops;
    if (ops == nullptr || ops->IsDebugON == nullptr) {
        syslog(LOG_ERR, "%s:%d <%s> doesn't have ops\n", __FILE_NAME__, __LINE__, name);
        return false;
    }
    int temperature = -1;
    // IsDebugON may supply a temperature. A positive value skips the sensor reading. The debug
    // flags of all tables are ORed together.
    debugOn |= ops->IsDebugON(&temperature, &handle);
    FAN_TABLE_LEVEL_T *level = nullptr;
    if (temperature <= 0) {
        if (ops->TemperatureGet == nullptr) {
            syslog(LOG_ERR, "%s:%d <%s> doesn't have TemperatureGet ops\n", __FILE_NAME__, __LINE__,
                   name);
            return false;
        }
        // Hands the current level's threshold to TemperatureGet through the handle's shared
        // resource status.
        handle.sharedResourceStatus.uiThreshold = status.threshold;
        switch (ops->TemperatureGet(&temperature, &handle)) {
        case GET_TEMP_FAIL:
            syslog(LOG_ERR, "%s:%d  <%s> Temperature Get fail\n", __FILE_NAME__, __LINE__, name);
            return false;
        // No level step here. The period is taken from the first level of the first table in the
        // list, and the timer restarts.
        case GET_TEMP_SSD:
            if (firstTable.iFanTableSize > 0 && firstTable.pFanTableLevels != nullptr) {
                status.periodInSec = firstTable.pFanTableLevels[0].periodInSec;
            }
            status.timeLastUpdate = now;
            return false;
        // Nothing is updated, so the table is due again on the next call.
        case GET_TEMP_EBOX_EMPTY:
            return false;
        case GET_TEMP_NO_SUPPORT_HIBERNATION:
            // gUnknownLevel holds level 0xFFFFFFFF, which becomes iLevel -1, with speed unknown, a
            // 20-second period and threshold 6.
            level = &gUnknownLevel;
            break;
        default:
            break;
        }
    }
    if (level == nullptr) {
        if (ops->LevelGet == nullptr) {
            syslog(LOG_ERR, "%s:%d <%s> doesn't have LevelGet ops\n", __FILE_NAME__, __LINE__,
                   name);
            return false;
        }
        if (ops->LevelGet(&level, temperature, &table) < 0 || level == nullptr) {
            syslog(LOG_ERR, "%s:%d <%s> get level fail\n", __FILE_NAME__, __LINE__, name);
            return false;
        }
    }
    apply_level(handle, status, *level, now);
    return true;
}

} // namespace

extern "C" {

void TARNFanStatusInit(VEXAD_FAN_STATUS *pStatus) {
    if (pStatus != nullptr) {
        *pStatus = VEXAD_FAN_STATUS{};
        pStatus->iLevel = -1;
    }
}

BOOL TARNFanTemperatureUpdate(FAN_CONFIG_HANDLE *pHandle, const FAN_TABLE_TYPE_T *pFanTableList,
                              BOOL *pblDebugOn) {
    if (pHandle == nullptr || pFanTableList == nullptr || pHandle->pCurrFanList == nullptr ||
        pblDebugOn == nullptr) {
        syslog(LOG_ERR, "%s:%d wrong parameters", __FILE_NAME__, __LINE__);
        return FALSE;
    }
    const time_t now = time(nullptr);
    BOOL updated = FALSE;
    // The status list is walked in step with the table list, and the loop ends at the end of the
    // shorter one.
    VEXAD_FAN_STATUS_LIST *entry = pHandle->pCurrFanList;
    for (const FAN_TABLE_TYPE_T *table = pFanTableList; table != nullptr && entry != nullptr;
         table = table->pNext, entry = entry->pNext) {
        VEXAD_FAN_STATUS &status = entry->status;
        // A mismatched pair is skipped, but both lists still advance, so the pairs that follow
        // keep their positions.
        if (table->name != status.tableName) {
            syslog(LOG_ERR, "%s:%d Current status list miss match Fan Table", __FILE_NAME__,
                   __LINE__);
            continue;
        }
        if (period_pending(*pHandle, status, now)) {
            continue;
        }
        // The list head is passed as firstTable for the GET_TEMP_SSD period.
        if (update_table(*pHandle, *table, *pFanTableList, status, now, *pblDebugOn)) {
            updated = TRUE;
        }
    }
    return updated;
}

BOOL TARNFanTableLookUp(const FAN_CONFIG_HANDLE *pHandle, const FAN_TABLE_TYPE_T *pFanTableList,
                        VEXAD_FAN_STATUS *pLookUpFanStatus) {
    if (pHandle == nullptr || pFanTableList == nullptr || pLookUpFanStatus == nullptr) {
        syslog(LOG_ERR, "%s:%d wrong parameters", __FILE_NAME__, __LINE__);
        return FALSE;
    }
    // The merge starts from a status with no level and speed 0.
    VEXAD_FAN_STATUS merged;
    TARNFanStatusInit(&merged);
    for (const VEXAD_FAN_STATUS_LIST *entry = pHandle->pCurrFanList; entry != nullptr;
         entry = entry->pNext) {
        const VEXAD_FAN_STATUS &status = entry->status;
        // The highest speed wins, compared as unsigned. A status with a shutdown action always
        // takes over, even at a lower speed, and a later one replaces an earlier one.
        if (static_cast<unsigned int>(status.speed) > static_cast<unsigned int>(merged.speed) ||
            status.action == TEMPERATURE_ACTION_SHUTDOWN) {
            merged.speed = status.speed;
            merged.tableName = status.tableName;
            merged.iLevel = status.iLevel;
            merged.periodInSec = status.periodInSec;
            merged.threshold = status.threshold;
        }
        // Actions of every status are ORed together, so an alert or shutdown from any table
        // survives the merge.
        merged.action = static_cast<TEMPERATURE_ACTION_T>(merged.action | status.action);
    }
    *pLookUpFanStatus = merged;
    // TRUE only when the merge took a status with a level, a known speed and a real table name. If
    // no status has speed above 0 or a shutdown action, merged stays at its start values and the
    // result is FALSE.
    return merged.iLevel >= 0 && merged.speed != FAN_SPEED_UNKNOWN &&
                   merged.tableName != FAN_TABLE_TYPE_UNKNOW &&
                   merged.tableName != FAN_TABLE_TYPE_MAX
               ? TRUE
               : FALSE;
}

// A linear scan that never passes the last level. With levels at 40, 50 and 60, a reading of 45
// gives the 50 level, 50 gives the 50 level, and 70 gives the 60 level. The unsigned level
// temperatures are compared as int.
int TARNFanTableLevelGet(FAN_TABLE_LEVEL_T **level, int temperature,
                         const FAN_TABLE_TYPE_T *table) {
    if (level == nullptr || table == nullptr || table->pFanTableLevels == nullptr ||
        table->iFanTableSize <= 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    int last = table->iFanTableSize - 1;
    int index = 0;
    while (index < last &&
           temperature > static_cast<int>(table->pFanTableLevels[index].temperature)) {
        index++;
    }
    *level = &table->pFanTableLevels[index];
    return 0;
}

const char *TARNFanTableNameGet(FAN_TABLE_TYPE_NAME_T name) {
    switch (name) {
    case FAN_TABLE_THERMAL:
        return "thermal";
    case FAN_TABLE_DISKTMP:
        return "disk";
    case FAN_TABLE_CPUTMP:
        return "cpu";
    case FAN_TABLE_EUNIT_DISKTMP:
        return "eunit_disk";
    default:
        return "unknown";
    }
}

} // extern "C"
