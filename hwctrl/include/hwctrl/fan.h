/* Fan tables: the per-table level lookup with confirmation counts, and the merge of the
 * per-table results into one fan command. */
#ifndef HWCTRL_FAN_H
#define HWCTRL_FAN_H

#include <time.h>

#include "hwctrl/hwctrl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    FAN_SPEED_UNKNOWN = 0,
    FAN_SPEED_STOP = 1,
    FAN_SPEED_ULTRA_LOW = 2,
    FAN_SPEED_VERY_LOW = 3,
    FAN_SPEED_LOW = 4,
    FAN_SPEED_MIDDLE = 5,
    FAN_SPEED_HIGH = 6,
    FAN_SPEED_VERY_HIGH = 7,
    FAN_SPEED_ULTRA_HIGH = 8,
    FAN_SPEED_FULL = 9,
    FAN_SPEED_TEST_0 = 10,
    FAN_SPEED_TEST_1 = 11,
    FAN_SPEED_TEST_2 = 12,
    FAN_SPEED_TEST_3 = 13,
    FAN_SPEED_TEST_4 = 14,
    FAN_SPEED_TEST_5 = 15,
    FAN_SPEED_TEST_6 = 16,
    FAN_SPEED_TEST_7 = 17,
    FAN_SPEED_PWM_FORMAT_SHIFT = 1000,
} FAN_SPEED;

typedef enum {
    FAN_TABLE_TYPE_UNKNOW = 0,
    FAN_TABLE_THERMAL = 1,
    FAN_TABLE_DISKTMP = 2,
    FAN_TABLE_CPUTMP = 3,
    FAN_TABLE_EUNIT_DISKTMP = 4,
    FAN_TABLE_TYPE_MAX = 5,
} FAN_TABLE_TYPE_NAME_T;

typedef enum {
    TEMPERATURE_ACTION_NONE = 0,
    TEMPERATURE_ACTION_ALERT_LED = 1,
    TEMPERATURE_ACTION_SHUTDOWN = 2,
} TEMPERATURE_ACTION_T;

typedef enum {
    GET_TEMP_FAIL = 0,
    GET_TEMP_THERMAL = 1,
    GET_TEMP_DISK = 2,
    GET_TEMP_CPU = 3,
    GET_TEMP_SSD = 4,
    GET_TEMP_EBOX = 5,
    GET_TEMP_NO_SUPPORT_HIBERNATION = 6,
    GET_TEMP_EBOX_EMPTY = 7,
} GET_TEMP_RET_T;

typedef enum {
    FAN_CONFIG_UNKNOW = 0,
    FAN_CONFIG_INTERNAL = 1,
    FAN_CONFIG_EBOX = 2,
    FAN_CONFIG_CPUFAN = 3,
} FAN_CONFIG_TYPE_NAME_T;

typedef struct _tag_FAN_TABLE_LEVEL_T {
    unsigned int temperature; /* highest temperature of this level */
    FAN_SPEED speed;
    TEMPERATURE_ACTION_T action;
    unsigned int periodInSec; /* seconds until the next reading */
    unsigned int threshold;   /* consecutive readings needed to leave this level */
    unsigned int level;
} FAN_TABLE_LEVEL_T;

struct _tag_FAN_CONFIG_HANDLE;
struct _tag_FAN_TABLE_TYPE_T;

typedef struct _tag_FAN_TABLE_OPS_T {
    FAN_TABLE_TYPE_NAME_T name;
    BOOL (*IsDebugON)(int *temperature, struct _tag_FAN_CONFIG_HANDLE *pHandle);
    GET_TEMP_RET_T (*TemperatureGet)(int *temperature, struct _tag_FAN_CONFIG_HANDLE *pHandle);
    int (*LevelGet)(FAN_TABLE_LEVEL_T **level, int temperature,
                    const struct _tag_FAN_TABLE_TYPE_T *table);
    struct _tag_FAN_TABLE_OPS_T *pNext;
} FAN_TABLE_OPS_T;

typedef struct _tag_FAN_TABLE_TYPE_T {
    FAN_TABLE_TYPE_NAME_T name;
    FAN_TABLE_LEVEL_T *pFanTableLevels;
    int iFanTableSize;
    FAN_TABLE_OPS_T *ops;
    struct _tag_FAN_TABLE_TYPE_T *pNext;
} FAN_TABLE_TYPE_T;

typedef struct _tag_VEXAD_FAN_STATUS {
    unsigned int uiCurrentThreshold; /* consecutive readings of a level other than the current */
    int iLevel;                      /* -1: none */
    FAN_SPEED speed;
    TEMPERATURE_ACTION_T action;
    unsigned int periodInSec;
    time_t timeLastUpdate;
    unsigned int threshold;
    FAN_TABLE_TYPE_NAME_T tableName;
} VEXAD_FAN_STATUS;

/* Runs parallel to the table list: the n-th status belongs to the n-th table. */
typedef struct _tag_VEXAD_FAN_STATUS_LIST {
    VEXAD_FAN_STATUS status;
    struct _tag_VEXAD_FAN_STATUS_LIST *pNext;
} VEXAD_FAN_STATUS_LIST;

/* One disk whose temperature feeds a shared table. */
typedef struct _tag_SHARED_DISK_RESOURCE {
    char szDevPath[128];
    char szModel[128];
    int iMinTemp;
    int iMaxTemp;
    unsigned int uiThreshold;
    struct _tag_SHARED_DISK_RESOURCE *pNext;
} SHARED_DISK_RESOURCE;

typedef struct _tag_SHARED_RESOURCE_STATUS {
    unsigned int uiThreshold;
    SHARED_DISK_RESOURCE *pSharedResourceList;
} SHARED_RESOURCE_STATUS;

typedef struct _tag_FAN_CONFIG_HANDLE {
    BOOL blHibernation;
    BOOL blForceChange; /* ignore periods and thresholds */
    VEXAD_FAN_STATUS *pCurrFanStatus;
    VEXAD_FAN_STATUS_LIST *pCurrFanList;
    FAN_CONFIG_TYPE_NAME_T type;
    void *deviceInfo; /* an expansion unit's information */
    SHARED_RESOURCE_STATUS sharedResourceStatus;
} FAN_CONFIG_HANDLE;

/* Reads every table due for a reading and moves its status to a new level once that level has
 * been seen often enough in a row. TRUE when at least one table was evaluated. */
BOOL TARNFanTemperatureUpdate(FAN_CONFIG_HANDLE *pHandle, const FAN_TABLE_TYPE_T *pFanTableList,
                              BOOL *pblDebugOn);
/* Merges the statuses of the handle into one fan command. TRUE when it names a level. */
BOOL TARNFanTableLookUp(const FAN_CONFIG_HANDLE *pHandle, const FAN_TABLE_TYPE_T *pFanTableList,
                        VEXAD_FAN_STATUS *pLookUpFanStatus);
/* Level lookup for tables sorted by rising temperature: the first level whose temperature is at
 * or above the reading, the last level above all of them. 0, or -1 for an empty table. */
int TARNFanTableLevelGet(FAN_TABLE_LEVEL_T **level, int temperature, const FAN_TABLE_TYPE_T *table);
/* Text of a table name, for logs ("thermal", "disk", "cpu", "eunit_disk", "unknown"). */
const char *TARNFanTableNameGet(FAN_TABLE_TYPE_NAME_T name);
/* The status a table starts from: no level. */
void TARNFanStatusInit(VEXAD_FAN_STATUS *pStatus);

#ifdef __cplusplus
}
#endif

#endif
