// Next trigger time of a task: the first of its run times after the current minute.
#include "next_trigger.h"

#include <cstdio>
#include <syslog.h>
#include <vector>

#include "tarnsdk/error.h"

namespace tarnsched {
namespace {

constexpr unsigned kLastHour = 23;

// Field order matters: the defaulted comparison orders by year, then month, then day, which the
// once and yearly checks rely on.
struct Date {
    int year, month, day; /* month 1-12 */
    auto operator<=>(const Date &) const = default;
};

/* The hours of a day the task runs at: the run hour, then every repeat hour up to the last
 * work hour. */
std::vector<unsigned> run_hours(const TARN_SCHED_TASK &task) {
    // Example: run hour 8, repeat 4 and last work hour 17 give 8, 12 and 16; 20 is past 17, and no
    // hour beyond 23 is ever added.
    std::vector<unsigned> hours{task.runHour};
    if (task.repeatHour == 0) {
        return hours;
    }
    for (unsigned hour = task.runHour + task.repeatHour;
         hour <= task.lastWorkHour && hour <= kLastHour; hour += task.repeatHour) {
        hours.push_back(hour);
    }
    return hours;
}

bool runs_on_weekday(const TARN_SCHED_TASK &task, int weekday) {
    // szWeek is indexed by tm_wday, 0 for Sunday; any character but "0" or the terminator marks a
    // run day.
    return task.szWeek[weekday] != '\0' && task.szWeek[weekday] != '0';
}

Date start_date(const TARN_SCHED_TASK &task) {
    return {static_cast<int>(task.startYear), static_cast<int>(task.startMonth),
            static_cast<int>(task.startDay)};
}

bool today_qualifies(const TARN_SCHED_TASK &task, const std::tm &now, const Date &today) {
    switch (task.type) {
    case TARN_SCHED_TYPE_DAILY:
        return true;
    case TARN_SCHED_TYPE_WEEKLY:
        return runs_on_weekday(task, now.tm_wday);
    case TARN_SCHED_TYPE_MONTHLY:
        return static_cast<unsigned>(today.day) == task.startDay;
    case TARN_SCHED_TYPE_YEARLY:
        return static_cast<unsigned>(today.month) == task.startMonth &&
               static_cast<unsigned>(today.day) == task.startDay;
    default:
        // Any type not listed, the once type among them, runs today only when today is its start
        // date.
        return today == start_date(task);
    }
}

/* The day of the next run when it is not today; nothing for a task that has none. */
std::optional<Date> later_run_day(const TARN_SCHED_TASK &task, const std::tm &now,
                                  const Date &today) {
    const int startDay = static_cast<int>(task.startDay);
    const int startMonth = static_cast<int>(task.startMonth);
    switch (task.type) {
    case TARN_SCHED_TYPE_DAILY:
        // Day 32 of January is left for mktime in format_run, which normalises it to February 1;
        // weekly day overflow and month 13 are handled the same way.
        return Date{today.year, today.month, today.day + 1};
    case TARN_SCHED_TYPE_WEEKLY:
        for (int ahead = 1; ahead <= 7; ++ahead) {
            // Looks one to seven days ahead, so a weekly task with only today's weekday set finds
            // the same day next week; a task with no day set gives "N/A".
            if (runs_on_weekday(task, (now.tm_wday + ahead) % 7)) {
                return Date{today.year, today.month, today.day + ahead};
            }
        }
        return std::nullopt;
    case TARN_SCHED_TYPE_MONTHLY:
        // For start day 15, today the 10th gives the 15th of this month and today the 20th gives
        // the 15th of next month.
        return today.day < startDay ? Date{today.year, today.month, startDay}
                                    : Date{today.year, today.month + 1, startDay};
    case TARN_SCHED_TYPE_YEARLY:
        return Date{today.year, startMonth, startDay} > today
                   ? Date{today.year, startMonth, startDay}
                   : Date{today.year + 1, startMonth, startDay};
    default:
        return std::nullopt; // a once task whose day has passed
    }
}

std::optional<std::string> format_run(Date date, unsigned hour, unsigned minute) {
    std::tm when{};
    when.tm_year = date.year - 1900;
    when.tm_mon = date.month - 1;
    when.tm_mday = date.day;
    // tm_isdst -1 lets mktime decide daylight saving itself; only the date fields are read back,
    // while hour and minute print from the arguments.
    when.tm_hour = 12; // noon: no daylight saving change moves the day
    when.tm_isdst = -1;
    if (std::mktime(&when) == static_cast<std::time_t>(-1)) {
        TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
        syslog(LOG_ERR, "%s:%d date normalization failed. " TLIBC_ERR_POS_FMT, __FILE_NAME__,
               __LINE__, TLIBC_ERR_POS_ARGS);
        return std::nullopt;
    }
    char text[32];
    std::snprintf(
        text, sizeof(text), "%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(when.tm_year + 1900),
        static_cast<unsigned>(when.tm_mon + 1), static_cast<unsigned>(when.tm_mday), hour, minute);
    return std::string(text);
}

} // namespace

std::optional<std::string> next_trigger_text(const TARN_SCHED_TASK &task, const std::tm &now) {
    const Date today{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday};
    const std::vector<unsigned> hours = run_hours(task);
    const bool dated = task.type == TARN_SCHED_TYPE_ONCE || task.type == TARN_SCHED_TYPE_MONTHLY ||
                       task.type == TARN_SCHED_TYPE_YEARLY;
    // A once, monthly or yearly task whose start date lies ahead runs first on that date, at its
    // first run hour.
    if (dated && start_date(task) > today) {
        return format_run(start_date(task), hours.front(), task.runMin);
    }
    if (today_qualifies(task, now, today)) {
        const unsigned nowMinutes = static_cast<unsigned>(now.tm_hour * 60 + now.tm_min);
        for (unsigned hour : hours) {
            // Strictly later than now: with runs at 8:30, 12:30 and 16:30 and now 12:45 (765
            // minutes), 16:30 (990) is chosen; at 16:30 itself no run is left today.
            if (hour * 60 + task.runMin > nowMinutes) {
                return format_run(today, hour, task.runMin);
            }
        }
    }
    const std::optional<Date> day = later_run_day(task, now, today);
    if (!day) {
        return std::string("N/A");
    }
    return format_run(*day, hours.front(), task.runMin);
}

} // namespace tarnsched
