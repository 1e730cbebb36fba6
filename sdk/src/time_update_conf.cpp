// TARNTimeUpdateConf: one line of the time daemon's configuration.
#include <syslog.h>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/timeconf.h"

namespace {

constexpr int kLineBuffer = 1024;

} // namespace

// Removes the line matching szPattern when szLine is null, replaces that line when it exists and
// adds szLine otherwise; returns 0 on success, or -1 on failure with the error code logged.
extern "C" int TARNTimeUpdateConf(const char *szPattern, const char *szLine) {
    if (szPattern == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szLine == nullptr) {
        if (TLIBCFileSetLine(TARN_NTP_CONF, szPattern, nullptr, 0) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to remove line in ntp.conf (0x%x)", __FILE_NAME__,
                   __LINE__, TLIBCErrGet());
            return -1;
        }
        return 0;
    }
    char szFound[kLineBuffer];
    // Only whether a line matched is used here; the text read into szFound is not.
    const int found = TLIBCFileGetLine(TARN_NTP_CONF, szPattern, szFound, sizeof(szFound), 0);
    if (found < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return -1;
    }
    if (found == 0) {
        // Adding counts as success only for a result of at least 1, unlike the other file calls,
        // which fail below 0.
        if (TLIBCFileAddLine(TARN_NTP_CONF, nullptr, szLine, TLIBC_MATCH_INSERT_AFTER) < 1) {
            syslog(LOG_ERR, "%s (%d) Failed to add line in ntp.conf (0x%x)", __FILE_NAME__,
                   __LINE__, TLIBCErrGet());
            return -1;
        }
        return 0;
    }
    if (TLIBCFileSetLine(TARN_NTP_CONF, szPattern, szLine, 0) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to set line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return -1;
    }
    return 0;
}
