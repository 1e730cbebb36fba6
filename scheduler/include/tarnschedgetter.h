/* Getters of the TARN_SCHED_TASK properties: 0, or -1 with code 0x0D00 for null arguments.
 * Questions (type, state, flags, new record) answer 1 or 0 through the output; texts are
 * copied with truncation to the caller's buffer, always terminated. */
#ifndef TARNSCHEDGETTER_H
#define TARNSCHEDGETTER_H

#include "tarnsched.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the type is that value. */
int SchedTaskGetTypeOnce(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetTypeDaily(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetTypeWeekly(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetTypeMonthly(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetTypeYearly(int *pVal, const TARN_SCHED_TASK *pTask);

/* Whether the task is enabled. */
int SchedTaskGetState(int *pVal, const TARN_SCHED_TASK *pTask);
/* Whether the record was never stored (id -1). */
int SchedTaskGetIsNew(int *pVal, const TARN_SCHED_TASK *pTask);

/* Whether the flag is set. */
int SchedTaskGetSimpleEditForm(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetListable(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanEditName(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanEditOwner(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanRunAppSameTime(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanRunTaskSameTime(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanRunFromUi(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanDeleteFromUi(int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCanEditFromUi(int *pVal, const TARN_SCHED_TASK *pTask);

/* Numbers. */
int SchedTaskGetOwner(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetStartYear(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetStartMonth(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetStartDay(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetRunHour(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetRunMin(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetRepeatHour(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetLastWorkHour(unsigned int *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetId(long *pVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetBackend(long *pVal, const TARN_SCHED_TASK *pTask);

/* Texts. */
int SchedTaskGetEditDialog(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetEditForm(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetName(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetAppArgs(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetAppName(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetApp(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetWeek(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetCmd(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetAction(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);
int SchedTaskGetNextTriggerTime(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask);

#ifdef __cplusplus
}
#endif

#endif
