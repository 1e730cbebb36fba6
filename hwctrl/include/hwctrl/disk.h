/* Drive settings: the idle timer of WD drives. */
#ifndef HWCTRL_DISK_H
#define HWCTRL_DISK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the idle timer routines besides 0 (done) and -1 (bad arguments, device cannot be
 * opened). */
enum { WD_IDLE_NOT_WD = 1, WD_IDLE_SEQUENCE_FAILED = 2 };

/* Reads the raw idle timer byte of a WD drive. */
int TarnWDIdleTimerGet(char *dev, unsigned char *timer);
/* Writes the raw idle timer byte of a WD drive and reads it back. */
int TarnWDIdleTimerSet(const char *dev, unsigned char timer);

#ifdef __cplusplus
}
#endif

#endif
