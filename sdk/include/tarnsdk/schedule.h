/* Periodic system jobs as lines of the system crontab "/etc/crontab", one line per command,
 * read and written through the fixed-layout record TARNSCHEDULE. The set and remove operations
 * ask the cron daemon to re-read its table; the NoHup variants leave that to the caller. */
#ifndef TARNSDK_SCHEDULE_H
#define TARNSDK_SCHEDULE_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_CRONTAB_PATH "/etc/crontab"
#define TARN_CROND_PID_PATH "/var/run/crond.pid"
/* Longest crontab line the schedule operations write or read, with its NUL. */
#define TARN_SCHEDULE_LINE_MAX 1024
#define TARN_SCHEDULE_EVERY_DAY 0x7f

typedef struct {
    int weekdays;         /* bit d: runs on weekday d (0 Sunday ... 6 Saturday); 0x7f every day */
    int startHour;        /* 0-23 */
    int hourInterval;     /* 0-23; 0 = one run per day */
    int endHour;          /* 0-23, not before startHour */
    int minute;           /* 0-59 */
    int runsPerDay;       /* filled when reading */
    char szCommand[1024]; /* the command line cron runs */
} TARNSCHEDULE, *PTARNSCHEDULE;

/* 1 when the command has a line (record filled), 0 when not (code 0x2000), -1 on error. */
int TARNScheduleGet(const char *szCommand, PTARNSCHEDULE pSchedule);
/* Writes the record's line (appended, or replacing the command's line): 0 or -1. */
int TARNScheduleSet(const TARNSCHEDULE *pSchedule, int blAppend);
int TARNScheduleSetNoHup(const TARNSCHEDULE *pSchedule, int blAppend);
/* Removes the command's first line; a missing line is no error: 0 or -1. */
int TARNScheduleRemove(const char *szCommand);
int TARNScheduleRemoveNoHup(const char *szCommand);
/* Replaces the first line holding the command by szLine (appended when there is none), or
 * removes it when szLine is null; then mode 0644 and, with blSignal, the cron daemon is asked
 * to re-read its table. 0 or -1. */
int TARNCrontabUpdate(const char *szCommand, const char *szLine, int blSignal);
/* Sends the cron daemon of "/var/run/crond.pid" a HUP when that file is a regular file.
 * 0 when sent or when there is no such file, -1 when sending failed. */
int TARNCrondHup(void);

#ifdef __cplusplus
}
#endif

#endif
