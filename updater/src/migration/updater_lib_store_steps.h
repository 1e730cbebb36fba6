/* Settings migration steps that move jobs of old releases into the scheduled task store: disk
 * self-tests and backup jobs. Same contract as the steps of updater_lib.h. */
#ifndef UPDATER_UPDATER_LIB_STORE_STEPS_H
#define UPDATER_UPDATER_LIB_STORE_STEPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Disk self-tests of the old list file. */
int UpdateSmartTasks(void);

/* Backup jobs: folder lists, crontab schedules into tasks, task commands. */
int UpdateBkpSharesToFolders(void);
int UpdateBackupCrontabToTask(void);
int UpdateBackupTaskCmd(void);
/* LUN backup destinations: "dest_type" digits become the words of the destination kind. */
int UpdateLunBkpDestType(void);

/* "bkp_shares" to "bkp_folders" in the local, network and cloud backup settings. */
int UpdateLocalBkpConf(void);
int UpdateNetBkpConf(void);
int UpdateS3BkpConf(void);
/* The job's crontab line as a task, its id in "schedule_id" (-1 without a line); kind 0 local,
 * 1 network, 2 cloud, 3 LUN to a local and 4 to a network destination. 0 or -1. */
int ConvertBackupSchedule(const char *szCommand, const char *szConf, const char *szJob, int kind);
/* Refreshes the command and run flags of every task of the jobs of one settings file. */
int UpdateBackupSchedSetting(const char *szConf, const char *szProgram, const char *szFormat);

#ifdef __cplusplus
}
#endif

#endif
