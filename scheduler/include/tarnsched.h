/* Scheduled tasks: the TARN_SCHED_TASK record, its conversion to and from a section of the task
 * file, and the operations that load, save, list and run tasks through the backend that owns
 * them (tarnschedule: the task file and the crontab; tarnautopower: the power schedule). */
#ifndef TARNSCHED_H
#define TARNSCHED_H

#include <stdint.h>

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_SCHED_BACKEND_TARNSCHEDULE (-2)
#define TARN_SCHED_BACKEND_TARNAUTOPOWER (-3)
#define TARN_SCHED_NEW_ID (-1)

#define TARN_SCHED_TASK_FILE "/usr/tarn/etc/scheduled_tasks"
#define TARN_SCHED_TASK_WORK_FILE "/tmp/scheduled_tasks"
#define TARN_SCHED_TASK_RUNNER "/tmp/tarnschedtask"

typedef enum {
    TARN_SCHED_STATE_DISABLED = 0,
    TARN_SCHED_STATE_ENABLED = 1,
    TARN_SCHED_STATE_NOT_EXISTED = 2,
} TARN_SCHED_STATE;

typedef enum {
    TARN_SCHED_TYPE_ONCE = 0,
    TARN_SCHED_TYPE_DAILY = 1,
    TARN_SCHED_TYPE_WEEKLY = 2,
    TARN_SCHED_TYPE_MONTHLY = 3,
    TARN_SCHED_TYPE_YEARLY = 4,
} TARN_SCHED_TYPE;

/* Outcome of running a task's command. */
typedef enum {
    TARN_SCHED_RUN_SUCCESS = 3,     /* exited with 0 */
    TARN_SCHED_RUN_NOT_STARTED = 4, /* could not be started */
    TARN_SCHED_RUN_STOPPED = 5,     /* stopped */
    TARN_SCHED_RUN_SIGNALED = 6,    /* ended by a signal (comment: its number) */
    TARN_SCHED_RUN_FAILED = 7,      /* other exit status (comment: the status) */
} TARN_SCHED_RUN_STATUS;

typedef struct _TARN_SCHED_TASK {
    struct _TARN_SCHED_TASK *next;
    int32_t backend;
    int32_t id;
    uint32_t owner;
    char szName[4096];
    char szNextTriggerTime[1024];
    int32_t state;
    int32_t type;
    char szWeek[8];
    uint32_t startYear;
    uint32_t startMonth;
    uint32_t startDay;
    uint32_t runHour;
    uint32_t runMin;
    uint32_t repeatHour;
    uint32_t lastWorkHour;
    char szEditDialog[1024];
    char szEditForm[1024];
    int32_t simpleEditForm;
    int32_t listable;
    int32_t canEditName;
    int32_t canEditOwner;
    int32_t canRunAppSameTime;
    int32_t canRunTaskSameTime;
    int32_t canRunFromUi;
    int32_t canDeleteFromUi;
    int32_t canEditFromUi;
    char szApp[1024];
    char szAppName[1024];
    char szAppArgs[8192];
    char szAction[1024];
    char szCmd[16384];
} TARN_SCHED_TASK, *PTARN_SCHED_TASK;

/* Fills the registry of backends once per process: 0 or -1. */
int TARNSchedBackendInit(void);

/* A zero-filled record of backend tarnschedule with every property at its default. */
PTARN_SCHED_TASK TARNSchedTaskAlloc(void);
int TARNSchedTaskFree(PTARN_SCHED_TASK pTask);
/* Loads a stored task, or with id -1 the default task of the record's backend: 0 or -1. */
int TARNSchedTaskLoad(long id, PTARN_SCHED_TASK pTask);
/* Stores the task: a new one (id -1) gets the lowest free id. 0 or -1. */
int TARNSchedTaskSave(PTARN_SCHED_TASK pTask);
/* The task of the backend that has the id: 0 found, -1 otherwise (code 0x2000 when none). */
int TARNSchedTaskGet(long id, PTARN_SCHED_TASK pTask);
int TARNSchedTaskGetDefault(PTARN_SCHED_TASK pTask);
int TARNSchedTaskCreate(PTARN_SCHED_TASK pTask);
int TARNSchedTaskEdit(PTARN_SCHED_TASK pTask);
/* Deletes the task with the id from its backend: 1 deleted, 0 no such task, -1 on error. */
int TARNSchedTaskDelete(long id);
/* Runs the task's command now and reports its outcome (TARN_SCHED_RUN_STATUS) with a comment. */
int TARNSchedTaskRun(const TARN_SCHED_TASK *pTask, int *pStatusCode, char *szComment,
                     int cbComment);
/* Every task of every backend, appended to *ppList: the number added, or -1. */
int TARNSchedTaskListGet(PTARN_SCHED_TASK *ppList);
/* Frees a whole list. */
void TARNSchedTaskListFree(PTARN_SCHED_TASK pList);
/* Sorts a list by one property key: 0 or -1. */
int TARNSchedTaskListSort(PTARN_SCHED_TASK *ppList, const char *szKey, int blAscending);
/* Fills the task's next trigger time ("%04u-%02u-%02u %02u:%02u" or "N/A"): 0 or -1. */
int TARNSchedTaskNextTrigger(PTARN_SCHED_TASK pTask);

/* Record to section and back; "cmd" is Base64 in the section. 0 or -1; a section that does
 * not load may leave the record partly filled. */
int TARNSchedTaskToHash(PTLIBSZHASH *ppHash, const TARN_SCHED_TASK *pTask);
int TARNSchedTaskFromHash(const TLIBSZHASH *pHash, PTARN_SCHED_TASK pTask);

#ifdef __cplusplus
}
#endif

#endif
