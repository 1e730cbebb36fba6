/* Setters of the TARN_SCHED_TASK properties: 0, or -1 with code 0x0D00 for a null record or
 * text. Texts are truncated to the capacity of their field; flags and the state store 1 only
 * for an argument of 1. */
#ifndef TARNSCHEDSETTER_H
#define TARNSCHEDSETTER_H

#include "tarnsched.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The type: one setter per value. */
int SchedTaskSetTypeOnce(PTARN_SCHED_TASK pTask);
int SchedTaskSetTypeDaily(PTARN_SCHED_TASK pTask);
int SchedTaskSetTypeWeekly(PTARN_SCHED_TASK pTask);
int SchedTaskSetTypeMonthly(PTARN_SCHED_TASK pTask);
int SchedTaskSetTypeYearly(PTARN_SCHED_TASK pTask);

/* Enabled for 1, otherwise disabled. */
int SchedTaskSetState(PTARN_SCHED_TASK pTask, int blEnabled);

/* Flags. */
int SchedTaskSetSimpleEditForm(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetListable(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanEditName(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanEditOwner(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanRunAppSameTime(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanRunTaskSameTime(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanRunFromUi(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanDeleteFromUi(PTARN_SCHED_TASK pTask, int blVal);
int SchedTaskSetCanEditFromUi(PTARN_SCHED_TASK pTask, int blVal);

/* Numbers, stored unchanged. */
int SchedTaskSetOwner(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetStartYear(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetStartMonth(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetStartDay(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetRunHour(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetRunMin(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetRepeatHour(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetLastWorkHour(PTARN_SCHED_TASK pTask, unsigned int uVal);
int SchedTaskSetId(PTARN_SCHED_TASK pTask, long lVal);
int SchedTaskSetBackend(PTARN_SCHED_TASK pTask, long lVal);

/* Texts. */
int SchedTaskSetEditDialog(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetEditForm(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetName(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetAppArgs(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetAppName(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetApp(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetWeek(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetCmd(PTARN_SCHED_TASK pTask, const char *szVal);
int SchedTaskSetAction(PTARN_SCHED_TASK pTask, const char *szVal);

#ifdef __cplusplus
}
#endif

#endif
