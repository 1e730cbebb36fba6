// Process-id files: write the caller's id, read an id back, signal or probe its process.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "arg_check.h"
#include "file_stream.h"
#include "tarnsdk/exec.h"

extern "C" int TLIBCReadPidFile(const char *szPidFile) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPidFile, szPidFile)) {
        return -1;
    }
    // "e" opens the file close-on-exec.
    tarnsdk::UniqueFile stream(fopen(szPidFile, "re"));
    if (!stream) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    unsigned int pid = 0;
    // An empty or non-numeric file gives 0 rather than an error; callers treat anything below 1 as
    // no process.
    if (fscanf(stream.get(), "%u", &pid) != 1) {
        return 0;
    }
    return static_cast<int>(pid);
}

extern "C" int TLIBCProcSignalByPidFile(const char *szPidFile, int sig) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPidFile, szPidFile) ||
        TLIBC_ARG_INVALID(0 <= sig, sig)) {
        return -1;
    }
    // Below 1 kill() would reach a whole process group or every process.
    int pid = TLIBCReadPidFile(szPidFile);
    if (pid < 1) {
        // A missing file and a file without a usable id both report the open error code.
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // With sig 0 nothing is delivered; kill only checks that the process exists and may be
    // signalled.
    if (kill(pid, sig) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return -1;
    }
    return 0;
}

extern "C" int TLIBCProcAliveByPidFile(const char *szPidFile) {
    // Every failure, a missing pid file included, reads as "not alive".
    return TLIBCProcSignalByPidFile(szPidFile, 0) == 0 ? 1 : 0;
}

extern "C" int TLIBCProcPidFileCreate(const char *szPidFile) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPidFile, szPidFile)) {
        return -1;
    }
    // "w" truncates an existing file, so the old id is replaced.
    tarnsdk::UniqueFile stream(fopen(szPidFile, "we"));
    if (!stream) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // close is checked too, because buffered output can first fail when it is flushed.
    if (fprintf(stream.get(), "%u\n", static_cast<unsigned>(getpid())) < 0 || stream.close() != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    return 0;
}

extern "C" int TLIBCProcIsAliveByPid(int pid) {
    // Ids below 1 name process groups, not a process.
    if (pid < 1) {
        return 0;
    }
    // EPERM means the process exists but the caller may not signal it, so it still counts as
    // alive.
    return kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}
