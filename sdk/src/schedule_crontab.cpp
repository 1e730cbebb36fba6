// Schedule entries in "/etc/crontab": reading, setting and removing the line of a command.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "schedule_line.h"
#include "str_nothrow.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "tarnsdk/schedule.h"

namespace {

// The shell reads crond's pid from its file and sends it SIGHUP, discarding all output.
constexpr const char *kHupCommand =
    "/bin/kill -HUP `/bin/cat " TARN_CROND_PID_PATH "` > /dev/null 2>&1";

// Any stat failure counts as "no crontab".
bool crontab_exists() {
    struct stat status {};
    return stat(TARN_CRONTAB_PATH, &status) == 0;
}

/* Replaces the command's line, or appends the line when there is none. 0 or -1. */
int set_command_line(const char *szCommand, const char *szLine) {
    // A missing crontab simply has no line yet; the line limit is the one lines are built to.
    char found[TARN_SCHEDULE_LINE_MAX];
    // got < 0 is an error, 0 means no line matches the command, and above 0 means found holds the
    // current line.
    const int got = crontab_exists()
                        ? TLIBCFileGetLine(TARN_CRONTAB_PATH, szCommand, found, sizeof(found), 0)
                        : 0;
    if (got < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get line in crontab (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return -1;
    }
    if (got == 0) {
        // With no matching line, the new line is appended at the end; a result below 1 means it
        // was not added.
        if (TLIBCFileAddLine(TARN_CRONTAB_PATH, nullptr, szLine, TLIBC_MATCH_INSERT_AFTER) < 1) {
            syslog(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                   TLIBCErrGet());
            return -1;
        }
        return 0;
    }
    // The matching line is replaced; a result below 1 means nothing was written.
    if (TLIBCFileSetLine(TARN_CRONTAB_PATH, szCommand, szLine, 0) < 1) {
        syslog(LOG_ERR, "%s (%d) Failed to set line in crontab (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return -1;
    }
    return 0;
}

int remove_command_line(const char *szCommand) {
    // With no crontab there is nothing to remove, so this succeeds.
    if (!crontab_exists()) {
        return 0;
    }
    // A null line removes the match. Only a negative result fails here, so a command with no line
    // also succeeds.
    if (TLIBCFileSetLine(TARN_CRONTAB_PATH, szCommand, nullptr, 0) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to remove line in crontab (0x%x)", __FILE_NAME__, __LINE__,
               TLIBCErrGet());
        return -1;
    }
    return 0;
}

// A failed HUP is only logged; callers still return 0.
void hup_or_log() {
    if (TARNCrondHup() != 0) {
        syslog(LOG_ERR, "%s (%d) Failed to hup crond", __FILE_NAME__, __LINE__);
    }
}

// line is the caller's line number, used in the log message.
bool schedule_is_null(const TARNSCHEDULE *pSchedule, int line) {
    if (pSchedule != nullptr) {
        return false;
    }
    syslog(LOG_ERR, "%s(%d): PTARNSCHEDULE is NULL", __FILE_NAME__, line);
    TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
    return true;
}

/* Validation and write shared by the two set operations. A command with a line break would
 * add a second, unchecked crontab line, so it is refused like a bad time. */
int set_schedule(const TARNSCHEDULE &schedule, int blAppend) {
    // szCommand must end inside its array before it is formatted. An unterminated command is
    // rejected like a bad time.
    const bool terminated =
        std::memchr(schedule.szCommand, '\0', sizeof(schedule.szCommand)) != nullptr;
    const std::string line = terminated ? tarnsdk::schedule_format_line(schedule) : std::string();
    // The line must fit in TARN_SCHEDULE_LINE_MAX with its terminator, the same buffer size used
    // when lines are read back.
    if (!terminated || !tarnsdk::schedule_is_valid(schedule) ||
        line.size() >= TARN_SCHEDULE_LINE_MAX || line.find('\n') != std::string::npos) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        syslog(
            LOG_ERR, "%s(%d): time or command error %d,%d,%d,%d,%s", __FILE_NAME__, __LINE__,
            schedule.startHour, schedule.minute, schedule.hourInterval, schedule.endHour,
            std::string(schedule.szCommand, strnlen(schedule.szCommand, sizeof(schedule.szCommand)))
                .c_str());
        return -1;
    }
    // Appending adds a line even when the command already has one, and it skips the chmod done by
    // TARNCrontabUpdate.
    if (blAppend != 0) {
        if (TLIBCFileAddLine(TARN_CRONTAB_PATH, nullptr, line.c_str(), TLIBC_MATCH_INSERT_AFTER) <
            1) {
            syslog(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                   TLIBCErrGet());
            return -1;
        }
        return 0;
    }
    // blSignal 0 here, so the HUP is left to the public caller.
    if (TARNCrontabUpdate(schedule.szCommand, line.c_str(), 0) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to set the schedule to /etc/crontab", __FILE_NAME__,
               __LINE__);
        return -1;
    }
    return 0;
}

int remove_schedule(const char *szCommand, int blSignal) {
    if (TARNCrontabUpdate(szCommand, nullptr, blSignal) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to remove schedule to /etc/crontab", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

int TARNCrondHup(void) {
    struct stat status {};
    // With no pid file, or one that is not a regular file, there is no crond to signal, and this
    // counts as success.
    if (stat(TARN_CROND_PID_PATH, &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return TLIBCExec("/bin/sh", "-c", kHupCommand, nullptr, nullptr) == 0 ? 0 : -1;
}

// A null szLine removes the command's line; otherwise the line is replaced or appended.
int TARNCrontabUpdate(const char *szCommand, const char *szLine, int blSignal) {
    if (szCommand == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int result =
        szLine == nullptr ? remove_command_line(szCommand) : set_command_line(szCommand, szLine);
    if (result != 0) {
        return -1;
    }
    // After a change, the crontab is set to mode 0644. The step is skipped when no file exists, as
    // after removing from a missing crontab.
    if (crontab_exists() && chmod(TARN_CRONTAB_PATH, 0644) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_ACCESS_DENIED);
        return -1;
    }
    // A failed HUP does not change the result.
    if (blSignal != 0) {
        hup_or_log();
    }
    return 0;
}

int TARNScheduleSetNoHup(const TARNSCHEDULE *pSchedule, int blAppend) {
    if (schedule_is_null(pSchedule, __LINE__)) {
        return -1;
    }
    // crond is not signalled, so it notices the change only after a later TARNCrondHup.
    return tarnsdk::no_throw(-1, [&] { return set_schedule(*pSchedule, blAppend); });
}

int TARNScheduleSet(const TARNSCHEDULE *pSchedule, int blAppend) {
    if (schedule_is_null(pSchedule, __LINE__)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // crond is signalled only after the line was written.
        if (set_schedule(*pSchedule, blAppend) != 0) {
            return -1;
        }
        hup_or_log();
        return 0;
    });
}

int TARNScheduleRemove(const char *szCommand) {
    // A null command fails with -1 from the check in TARNCrontabUpdate.
    return remove_schedule(szCommand, 1);
}

int TARNScheduleRemoveNoHup(const char *szCommand) {
    return remove_schedule(szCommand, 0);
}

int TARNScheduleGet(const char *szCommand, PTARNSCHEDULE pSchedule) {
    if (szCommand == nullptr || pSchedule == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        char line[TARN_SCHEDULE_LINE_MAX];
        const int got = TLIBCFileGetLine(TARN_CRONTAB_PATH, szCommand, line, sizeof(line), 0);
        if (got < 0) {
            syslog(LOG_ERR, "%s(%d): fail to get schedule line from /etc/crontab", __FILE_NAME__,
                   __LINE__);
            return -1;
        }
        // No matching line returns 0 and leaves *pSchedule unchanged.
        if (got == 0) {
            return 0; // code 0x2000 recorded by the reader
        }
        // Parsing into a local copy means *pSchedule is written only when the whole line parses.
        TARNSCHEDULE parsed{};
        if (!tarnsdk::schedule_parse_line(line, parsed)) {
            TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
            return -1;
        }
        *pSchedule = parsed;
        return 1;
    });
}

} // extern "C"
