/*
 * Lists the ppp network interfaces numbered 100 or above by globbing /sys/class/net and pushes
 * each name into the caller's list. Returns the number of names appended, 0 when there is no ppp
 * interface at all, and -1 on failure.
 */
#include <cerrno>
#include <cstdio>
#include <glob.h>
#include <syslog.h>

#include "tarnsdk/error.h"
#include "tarnwireless/wireless.h"

namespace {
constexpr int kFirstModemLink = 100;
}

extern "C" int TARNUSBModemEnumIf(PTLIBSZLIST *ppList) {
    // The caller must pass an existing list, not only a place to put one.
    if (ppList == nullptr || *ppList == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    glob_t found{};
    int globbed = glob("/sys/class/net/ppp*", GLOB_ONLYDIR, nullptr, &found);
    if (globbed == GLOB_NOSPACE) {
        TLIBC_LOG_ERR("Failed to allocate memory to hold the result");
        return -1;
    }
    if (globbed == GLOB_ABORTED) {
        TLIBC_LOG_ERR("There was an error opening a directory");
        return -1;
    }
    if (globbed == GLOB_NOMATCH) {
        return 0;
    }
    int appended = 0;
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        int number = 0;
        char tail = '\0';
        // sscanf returns 1 only when nothing follows the number. "ppp100a" gives 2 and is skipped,
        // and "pppx" gives 0 and is skipped.
        if (std::sscanf(found.gl_pathv[i], "/sys/class/net/ppp%d%c", &number, &tail) != 1) {
            syslog(LOG_DEBUG, "%s:%d Failed to parse usbmodem id [%s], errno=%m", __FILE_NAME__,
                   __LINE__, found.gl_pathv[i]);
            continue;
        }
        // Keeps ppp100 and above and skips lower numbers such as ppp0.
        if (number > kFirstModemLink - 1) {
            char name[32];
            std::snprintf(name, sizeof name, "ppp%d", number);
            // On a failed push, the names pushed before it stay in the caller's list.
            if (TLIBCSzListPush(ppList, name) < 0) {
                globfree(&found);
                return -1;
            }
            ++appended;
        }
    }
    globfree(&found);
    return appended;
}
