/* LUN backup jobs: one section per job, named after the job, in the LUN backup settings. Read
 * under the LUN task lock, so a job is never seen half-saved by its writer. */
#ifndef TARNSDK_LUNBKP_H
#define TARNSDK_LUNBKP_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_LUNBKP_TASK_CONF "/usr/tarn/etc/lunbkp/lunbkptask.conf"

#define TARN_LUNBKP_SERVER_MAX 256
#define TARN_LUNBKP_IP_MAX 64

/* The destination of a job: both fields empty for a folder of the appliance itself. */
typedef struct {
    char szBkpServer[TARN_LUNBKP_SERVER_MAX]; /* "bkp_server": the host name of the destination */
    char szBkpIp[TARN_LUNBKP_IP_MAX];         /* "bkp_ip": its address */
} TARN_LUNBKP_TASK, *PTARN_LUNBKP_TASK;

/* Reads one job. Returns 0; -1 with code 0x2200 when there is no such job, 0x0100 when a value
 * does not fit its field, 0x0400 when the lock is not obtained within a few seconds. */
int TARNLunBkpTaskGet(const char *szTask, PTARN_LUNBKP_TASK pTask);

#ifdef __cplusplus
}
#endif

#endif
