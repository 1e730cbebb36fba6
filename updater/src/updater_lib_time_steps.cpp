// Time service settings: the time zone installed again from the new release's zone data, the
// periodic ntpdate job becoming the time daemon, and one preferred server in its settings.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/timeconf.h"
#include "updater_lib_migration_steps.h"
#include "updater_lib_settings.h"

namespace {

// Crontab whose ntpdate entry UpdateNtpConf removes; a missing crontab is not an error.
constexpr const char *kCrontab = "/etc/crontab";
constexpr int kZoneBuffer = 256;
constexpr int kSettingValue = 32;
constexpr int kServerLine = 128;
// Server line that preferred_server_line falls back to when ntp.conf has no server line, so the
// rewritten file still names one preferred server.
constexpr const char *kLocalClockServer = "server 127.127.1.0 prefer";
constexpr const char *kPoolInclude = "includefile /etc/ntp.conf.pool";
constexpr const char *kPoolFile = "/etc/ntp.conf.pool";

/* Moves a setting to a new key: false when either change failed (each logged). */
struct KeyMove {
    const char *szFrom;
    const char *szTo;
    const char *szAddFailed;
    const char *szRemoveFailed;
};

// Writes the value under the new key, then removes the old key. The removal runs even when the
// write failed. Each failure is logged with the caller's format, which must take the file name,
// the line and the error position arguments in that order.
bool move_setting(const KeyMove &move, const char *szValue) {
    bool ok = true;
    if (TLIBCFileSetKeyValue(kInfoConf, move.szTo, szValue, kInfoLineFormat) < 0) {
        syslog(LOG_ERR, move.szAddFailed, __FILE_NAME__, __LINE__, TLIBC_ERR_POS_ARGS);
        ok = false;
    }
    if (TLIBCFileRemoveKey(kInfoConf, move.szFrom) < 0) {
        syslog(LOG_ERR, move.szRemoveFailed, __FILE_NAME__, __LINE__, TLIBC_ERR_POS_ARGS);
        ok = false;
    }
    return ok;
}

/* Removes the first crontab line containing the command, as the SDK's crontab entries do; a
 * missing crontab or line is not an error. */
bool remove_crontab_line(const char *szCommand) {
    struct stat status {};
    // With no crontab there is nothing to remove, so this counts as success.
    if (stat(kCrontab, &status) != 0) {
        return true;
    }
    // A null replacement drops the matching line instead of replacing it. On failure the SDK error
    // code is logged in hex.
    if (TLIBCFileSetLine(kCrontab, szCommand, nullptr, 0) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to remove line in crontab (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return false;
    }
    // The result of chmod is not checked and does not change the return value.
    chmod(kCrontab, 0644);
    return true;
}

/* The server line the time daemon keeps: the preferred one, else the first server marked
 * preferred, else the local clock. Empty when a line cannot be read. */
std::string preferred_server_line() {
    char szLine[kServerLine] = "";
    int found = TLIBCFileGetLine(TARN_NTP_CONF, "prefer", szLine, sizeof(szLine), 0);
    // A line that already holds "prefer" is kept unchanged, so a configured preferred server wins
    // over an earlier plain server line.
    if (found > 0) {
        return szLine;
    }
    // A read error returns empty, which makes UpdateNtpConf leave every server line in place.
    if (found < 0) {
        TLIBC_LOG_ERR("Failed to get prefer line in /etc/ntp.conf." TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        return "";
    }
    found = TLIBCFileGetLine(TARN_NTP_CONF, "server", szLine, sizeof(szLine), 0);
    if (found < 0) {
        TLIBC_LOG_ERR("Failed to get server line in /etc/ntp.conf." TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        return "";
    }
    if (found == 0) {
        return kLocalClockServer;
    }
    std::string line = std::string(szLine) + " prefer";
    line.resize(std::min<size_t>(line.size(), kServerLine - 1));
    return line;
}

// A null replacement deletes the matching ntp.conf lines. A failure is only logged, so
// UpdateNtpConf goes on to the next pattern.
void remove_ntp_line(const char *szPattern, const char *szFailure) {
    if (TARNTimeUpdateConf(szPattern, nullptr) < 0) {
        syslog(LOG_ERR, szFailure, __FILE_NAME__, __LINE__, TLIBC_ERR_POS_ARGS);
    }
}

} // namespace

extern "C" int UpdateTimeZone(void) {
    std::vector<char> zone(kZoneBuffer);
    int cbZone = kZoneBuffer;
    if (TARNZoneGet(zone.data(), &cbZone) < 0) {
        // Only a buffer-too-small error that reports a larger size earns one retry. E.g. a
        // reported 300 grows the buffer to 300 bytes and calls again. Any other error, or a size
        // not above 256, returns -1.
        const bool tooSmall = TLIBCErrGet() == TLIBC_ERR_BUFFER_SMALL && cbZone > kZoneBuffer;
        if (tooSmall) {
            zone.resize(static_cast<size_t>(cbZone));
        }
        if (!tooSmall || TARNZoneGet(zone.data(), &cbZone) < 0) {
            TLIBC_LOG_ERR("get timezone failed");
            return -1;
        }
    }
    syslog(LOG_WARNING, "update zoneinfo: %s", zone.data());
    if (TARNZoneSet(zone.data()) < 0) {
        TLIBC_LOG_ERR("set timezone failed");
        return -1;
    }
    return 0;
}

extern "C" int UpdateNtpToNtpd(void) {
    char szValue[kSettingValue] = "";
    int result = 0;
    // A missing or empty run_ntpdate is logged but leaves the result at 0, so a system without the
    // old key does not fail this step.
    if (TLIBCFileGetKeyValue(kInfoConf, "run_ntpdate", szValue, sizeof(szValue), 0) <= 0) {
        TLIBC_LOG_ERR("Failed to get run_ntpdate in /etc/tarninfo.conf." TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
    } else if (!move_setting(
                   {"run_ntpdate", "run_ntpd",
                    "%s:%d Failed to add run_ntpd in /etc/tarninfo.conf." TLIBC_ERR_POS_FMT,
                    "%s:%d Failed to remove run_ntpdate in /etc/tarninfo.conf." TLIBC_ERR_POS_FMT},
                   szValue)) {
        result = -1;
    }
    // Logs the result at error level on every path, success included.
    TLIBC_LOG_ERR("updater: %s, err=%d", "UpdateNtpToNtpd", result);
    return result;
}

extern "C" int UpdateNtpdToNtpClient(void) {
    char szValue[kSettingValue] = "";
    int result = 0;
    if (TLIBCFileGetKeyValue(kInfoConf, "run_ntpd", szValue, sizeof(szValue), 0) <= 0) {
        TLIBC_LOG_ERR("Failed to get run_ntpd in /etc/tarninfo.conf. " TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
    } else if (!move_setting(
                   {"run_ntpd", "run_ntp_client",
                    "%s:%d Failed to add run_ntp_client in /etc/tarninfo.conf. " TLIBC_ERR_POS_FMT,
                    "%s:%d Failed to remove run_ntpd in /etc/tarninfo.conf. " TLIBC_ERR_POS_FMT},
                   szValue)) {
        result = -1;
    }
    // Set to "no" whether or not run_ntpd was found. A failure here also makes the result -1.
    if (TLIBCFileSetKeyValue(kInfoConf, "run_ntp_server", "no", kInfoLineFormat) < 0) {
        TLIBC_LOG_ERR("Failed to add run_ntp_server in /etc/tarninfo.conf. " TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
        result = -1;
    }
    return result;
}

extern "C" int UpdateNtpConf(void) {
    // A crontab failure is only logged. This function returns 0 on every path.
    if (!remove_crontab_line("/usr/sbin/ntpdate")) {
        TLIBC_LOG_ERR("Failed to remove ntpdate in /etc/crontab." TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
    }
    if (TLIBCFileExist(TARN_NTP_CONF) != 1) {
        return 0;
    }
    remove_ntp_line("logfile",
                    "%s:%d Failed to remove logfile in /etc/ntp.conf." TLIBC_ERR_POS_FMT);
    remove_ntp_line("fudge", "%s:%d Failed to remove fudge in /etc/ntp.conf." TLIBC_ERR_POS_FMT);
    remove_ntp_line("driftfile",
                    "%s:%d Failed to remove driftfile in /etc/ntp.conf." TLIBC_ERR_POS_FMT);
    // The preferred line must be read before the server lines are deleted, because it is taken
    // from those lines unless the local clock fallback applies.
    const std::string preferred = preferred_server_line();
    if (preferred.empty()) {
        // The server lines could not be read: they stay as they are rather than all go.
        return 0;
    }
    // Every server line goes; the preferred one is put back below.
    for (;;) {
        // Each call removes one server line. The loop goes on only while a call reports 1, so 0
        // (none left) or an error ends it.
        const int removed = TLIBCFileSetLine(TARN_NTP_CONF, "server", nullptr, 0);
        if (removed < 0) {
            TLIBC_LOG_ERR("Failed to remove server line in /etc/ntp.conf." TLIBC_ERR_POS_FMT,
                          TLIBC_ERR_POS_ARGS);
        }
        if (removed != 1) {
            break;
        }
    }
    if (TARNTimeUpdateConf("prefer", preferred.c_str()) < 0) {
        TLIBC_LOG_ERR("Failed to insert prefer server in /etc/ntp.conf." TLIBC_ERR_POS_FMT,
                      TLIBC_ERR_POS_ARGS);
    }
    // The pool file is unlinked only when its include line was removed, so a failure leaves both
    // the line and the file in place.
    if (TARNTimeUpdateConf(kPoolInclude, nullptr) == 0) {
        ::unlink(kPoolFile);
    } else {
        TLIBC_LOG_ERR("Failed to remove includefile /etc/ntp.conf.pool");
    }
    return 0;
}
