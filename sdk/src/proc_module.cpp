// TLIBCProcModuleIsLoad: a loaded kernel module has its directory under "/sys/module".
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "arg_check.h"
#include "tarnsdk/exec.h"

extern "C" int TLIBCProcModuleIsLoad(const char *szModule) {
    if (TLIBC_ARG_INVALID(((void *)0) != szModule, szModule) ||
        TLIBC_ARG_INVALID(0 != *szModule, *szModule)) {
        return -1;
    }
    // For "loop" the path is "/sys/module/loop". A result of sizeof(path) or more means the name
    // was cut off, and it is refused.
    char path[4096];
    int length = snprintf(path, sizeof(path), "/sys/module/%s", szModule);
    if (TLIBC_ARG_INVALID(length < static_cast<int>(sizeof(path)), length)) {
        return -1;
    }
    struct stat st {};
    if (stat(path, &st) != 0) {
        // A missing entry means the module is not loaded (0). Any other stat error is -1.
        if (errno == ENOENT) {
            return 0;
        }
        TLIBC_ERR_SET(TLIBC_ERR_STAT);
        return -1;
    }
    // An entry that exists but is not a directory is an error, not "loaded".
    if (!S_ISDIR(st.st_mode)) {
        TLIBC_ERR_SET(TLIBC_ERR_WRONG_KIND);
        return -1;
    }
    return 1;
}
