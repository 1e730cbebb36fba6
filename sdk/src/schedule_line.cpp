// The crontab line of a schedule entry: fields, hour ranges and weekday lists.
#include "schedule_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <syslog.h>

namespace tarnsdk {
namespace {

// kLastHour also bounds the hour interval, because is_hour() is applied to hourInterval as well as
// to the start and end hours.
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kWeekdays = 7;

bool is_hour(int hour) {
    return hour >= 0 && hour <= kLastHour;
}

// A nonzero interval whose start equals its end still gives a single hour. For example, 8/8/4
// becomes "8", and that parses back with interval 0. Otherwise the field is start-end/interval:
// startHour 8, endHour 20 and hourInterval 4 give "8-20/4".
std::string hour_field(const TARNSCHEDULE &schedule) {
    if (schedule.hourInterval == 0 || schedule.startHour == schedule.endHour) {
        return std::to_string(schedule.startHour);
    }
    return std::to_string(schedule.startHour) + "-" + std::to_string(schedule.endHour) + "/" +
           std::to_string(schedule.hourInterval);
}

// Bit d of the mask stands for weekday d, and only bits 0 to 6 are read. When every bit of
// TARN_SCHEDULE_EVERY_DAY is set the field is "*". Otherwise the set days are listed in ascending
// order: a mask with bits 0, 2 and 5 gives "0,2,5". An empty mask gives an empty field.
std::string weekday_field(int weekdays) {
    if ((weekdays & TARN_SCHEDULE_EVERY_DAY) == TARN_SCHEDULE_EVERY_DAY) {
        return "*";
    }
    std::string field;
    for (int day = 0; day < kWeekdays; ++day) {
        if ((weekdays & (1 << day)) != 0) {
            field += (field.empty() ? "" : ",") + std::to_string(day);
        }
    }
    return field;
}

/* Weekday mask of a field: "*" is every day, else each listed day 0-6; 7 is ignored. */
int parse_weekdays(const char *szField) {
    if (std::strcmp(szField, "*") == 0) {
        return TARN_SCHEDULE_EVERY_DAY;
    }
    int weekdays = 0;
    std::string_view rest(szField);
    // Each pass takes the text up to the next comma. A trailing comma leaves an empty rest, which
    // ends the loop.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const int day = std::atoi(item.c_str());
        if (day >= 0 && day < kWeekdays) {
            weekdays |= 1 << day;
        } else if (day != kWeekdays) {
            syslog(LOG_ERR, "%s(%d): wday field exceeded. : %d", __FILE_NAME__, __LINE__, day);
        }
    }
    return weekdays;
}

// The range form needs both '-' and '/', as in "8-20/4". Anything else must be at most two
// characters read as one hour, so "8-20" is refused for its length. In the range form the record's
// hour fields are written before the range check, so a failed call can leave them changed.
bool parse_hours(const char *szField, TARNSCHEDULE &schedule) {
    if (std::strchr(szField, '-') != nullptr && std::strchr(szField, '/') != nullptr) {
        if (std::sscanf(szField, "%d-%d/%d", &schedule.startHour, &schedule.endHour,
                        &schedule.hourInterval) != 3) {
            syslog(LOG_ERR, "%s(%d): hour field format error. : %s", __FILE_NAME__, __LINE__,
                   szField);
            return false;
        }
    } else {
        if (std::strlen(szField) > 2) {
            syslog(LOG_ERR, "%s(%d): hour field format error. : %s", __FILE_NAME__, __LINE__,
                   szField);
            return false;
        }
        schedule.startHour = schedule.endHour = std::atoi(szField);
        schedule.hourInterval = 0;
    }
    // Start, end and interval must each be 0 to 23. Whether end comes before start is not checked
    // here.
    if (!is_hour(schedule.startHour) || !is_hour(schedule.endHour) ||
        !is_hour(schedule.hourInterval)) {
        syslog(LOG_ERR, "%s(%d): hour field exceeded. : ", __FILE_NAME__, __LINE__);
        return false;
    }
    return true;
}

} // namespace

// At least one weekday bit inside TARN_SCHEDULE_EVERY_DAY must be set, the hours and interval must
// be 0 to 23, the end must not be before the start, and the minute must be 0 to 59. An interval of
// 0 is accepted.
bool schedule_is_valid(const TARNSCHEDULE &schedule) {
    return (schedule.weekdays & TARN_SCHEDULE_EVERY_DAY) != 0 && is_hour(schedule.startHour) &&
           is_hour(schedule.endHour) && is_hour(schedule.hourInterval) &&
           schedule.endHour >= schedule.startHour && schedule.minute >= 0 &&
           schedule.minute <= kLastMinute;
}

// Fields are tab-separated: minute, hours, "*" for day of month, "*" for month, weekdays, user
// root, then command. For example, minute 30, hours 8-20/4, weekday bits 1 and 3 and command
// /bin/x give "30\t8-20/4\t*\t*\t1,3\troot\t/bin/x".
std::string schedule_format_line(const TARNSCHEDULE &schedule) {
    return std::to_string(schedule.minute) + "\t" + hour_field(schedule) + "\t*\t*\t" +
           weekday_field(schedule.weekdays) + "\troot\t" + schedule.szCommand;
}

bool schedule_parse_line(const char *szLine, TARNSCHEDULE &schedule) {
    char hours[TARN_SCHEDULE_LINE_MAX] = "";
    char weekdays[TARN_SCHEDULE_LINE_MAX] = "";
    char command[sizeof(schedule.szCommand)] = "";
    int minute = 0;
    // Fields as cron sees them: blanks between them, the command's first word only.
    if (std::sscanf(szLine, "%d %1023s * * %1023s root %1023s", &minute, hours, weekdays,
                    command) != 4 ||
        hours[0] == '\0' || weekdays[0] == '\0') {
        syslog(LOG_ERR, "%s(%d): wday or hours field from /etc/crontab is empty ", __FILE_NAME__,
               __LINE__);
        return false;
    }
    // The record is written only after all four fields matched. A later failure in parse_hours
    // still leaves minute, command and weekdays already replaced.
    schedule.minute = minute;
    std::memcpy(schedule.szCommand, command, sizeof(command));
    schedule.weekdays = parse_weekdays(weekdays);
    if (!parse_hours(hours, schedule)) {
        return false;
    }
    // For 8-20/4 this gives (20-8)/4+1 = 4 runs, at 8, 12, 16 and 20. A single hour (interval 0)
    // counts as one run.
    schedule.runsPerDay = schedule.hourInterval == 0
                              ? 1
                              : (schedule.endHour - schedule.startHour) / schedule.hourInterval + 1;
    return true;
}

} // namespace tarnsdk
