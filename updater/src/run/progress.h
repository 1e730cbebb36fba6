/* The progress file that the user interface polls while an update runs. */
#ifndef UPDATER_PROGRESS_H
#define UPDATER_PROGRESS_H

#define SZF_UPDATE_PROGRESS "/tmp/update.progress"

/* Phase letters of a run. */
enum {
    UPDT_PHASE_ANALYSIS = 'A',
    UPDT_PHASE_BOOT_MEDIA = 'P',
    UPDT_PHASE_STAGING = 'C',
    UPDT_PHASE_RESULT = 'R',
};

/* Results of UPDTLockedWrite. */
enum {
    UPDT_LOCKED_WRITE_OK = 0,
    UPDT_LOCKED_WRITE_OPEN = -1,
    UPDT_LOCKED_WRITE_LOCK = -2,
    UPDT_LOCKED_WRITE_WRITE = -3,
};

extern "C" {
/* Writes text at the start of a file under an exclusive advisory lock, without truncating. With
 * wait, a refused lock is tried 20 more times, 337 microseconds apart. */
int UPDTLockedWrite(const char *szPath, const char *szText, int wait);
/* Writes the record "%c:%d:      " (phase letter, value) to the progress file. */
int UPDTSetProgress(char phase, int value);
}

#endif
