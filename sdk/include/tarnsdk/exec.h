/* Running outside programs and looking up processes: by name in the process listing, by
 * process-id file and by process id. Children never keep the caller's terminal: their standard
 * streams are on "/dev/null". */
#ifndef TARNSDK_EXEC_H
#define TARNSDK_EXEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One process as the kernel reports it in "/proc/<pid>/status". */
typedef struct {
    int32_t pid;     /* input: the process to look up */
    int32_t ppid;    /* parent process id */
    char szName[16]; /* command name, NUL-terminated */
    char state;      /* state letter, e.g. 'R', 'S', 'Z' */
    int32_t uid;     /* real user id */
    int32_t gid;     /* real group id */
    int32_t euid;    /* effective user id */
    int32_t egid;    /* effective group id */
} TLIBPROCINFO, *PTLIBPROCINFO;

#ifdef __cplusplus
#define TARNSDK_EXEC_STATIC_ASSERT static_assert
#else
#define TARNSDK_EXEC_STATIC_ASSERT _Static_assert
#endif
TARNSDK_EXEC_STATIC_ASSERT(sizeof(TLIBPROCINFO) == 44, "TLIBPROCINFO is 44 bytes");
TARNSDK_EXEC_STATIC_ASSERT(offsetof(TLIBPROCINFO, szName) == 8, "name after the two ids");
TARNSDK_EXEC_STATIC_ASSERT(offsetof(TLIBPROCINFO, state) == 24, "state after the name");
TARNSDK_EXEC_STATIC_ASSERT(offsetof(TLIBPROCINFO, uid) == 28, "user and group ids last");
TARNSDK_EXEC_STATIC_ASSERT(offsetof(TLIBPROCINFO, egid) == 40, "effective group id last");
#undef TARNSDK_EXEC_STATIC_ASSERT

/* Runs a program with up to four arguments (the list ends at the first null) in a new session,
 * from "/", with only PATH in its environment, and waits for it: its exit status (255 when it
 * could not be started), -1 on failure. */
int TLIBCExec(const char *szProg, const char *szArg1, const char *szArg2, const char *szArg3,
              const char *szArg4);
/* Runs a program with a null-terminated argument vector (element 0 is the program name). With
 * blWait: its exit status, or -1. Without: 0 once it is started, detached from the caller. */
int TLIBCExecv(const char *szProg, const char *const argv[], int blWait);
/* Runs a program with the arguments that follow (ended by a null, at most 30 used) and the
 * caller's environment; kills it after ulSecTimeout seconds. Exit status; -1 on failure or
 * time-out. */
int TLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...)
    __attribute__((sentinel));

/* fork() whose child has its standard streams on "/dev/null". */
int TLIBCProcFork(void);
/* Starts a detached grandchild that init adopts: 1 in the caller, 0 in the grandchild, -1 on
 * failure. */
int TLIBCProcForkChildNoWait(void);

/* Processes whose listing line contains the name: their count (the first cPids ids stored in
 * pPids), -1 on error. */
int TLIBCPs(const char *szName, int *pPids, int cPids);
/* 1 when TLIBCPs finds the name, else 0. */
int TLIBCIsProcAlive(const char *szName);
/* 1 when the short process listing has a line with the name, else 0. */
int TLIBCProcPsGrep(const char *szName);

/* Process id in a pid file: the id, 0 when the file holds no number, -1 when unreadable. */
int TLIBCReadPidFile(const char *szPidFile);
/* Sends a signal to the process of a pid file: 0 when delivered, -1 otherwise. */
int TLIBCProcSignalByPidFile(const char *szPidFile, int sig);
/* 1 when the process of a pid file exists, else 0. */
int TLIBCProcAliveByPidFile(const char *szPidFile);
/* Writes the caller's process id ("%u\n") into a pid file: 0 or -1. */
int TLIBCProcPidFileCreate(const char *szPidFile);
/* 1 when the process exists (also when signalling it is not permitted), else 0. */
int TLIBCProcIsAliveByPid(int pid);

/* Kernel module loaded: 1, not loaded: 0, error: -1. */
int TLIBCProcModuleIsLoad(const char *szModule);
/* Fills the record of the process whose id it holds: 0 or -1. */
int TLIBCProcGetByPid(PTLIBPROCINFO pInfo);

#ifdef __cplusplus
}
#endif

#endif
