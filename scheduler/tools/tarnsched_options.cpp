// Options of the tarnsched tool: each one sets a property of the task, checked on the way.
#include "tarnsched_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "tarnschedsetter.h"

namespace tarnschedtool {
namespace {

using Setter = std::function<bool(const std::string &, TARN_SCHED_TASK &)>;

// Accepts at most nine decimal digits, so the largest input, 999999999, still fits an unsigned
// before the range check, and a sign, blank or empty text fails; "07" reads as 7, and a number
// outside [low, high] returns false with value already overwritten.
bool parse_number(const std::string &text, unsigned low, unsigned high, unsigned &value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = static_cast<unsigned>(std::stoul(text));
    return value >= low && value <= high;
}

// Needs exactly one usable colon: for "8:5" hour is 8 and minute is 5, while "08" with no colon or
// "24:00" fails and leaves the task unchanged.
bool set_time(const std::string &text, TARN_SCHED_TASK &task) {
    const size_t colon = text.find(':');
    unsigned hour = 0;
    unsigned minute = 0;
    if (colon == std::string::npos || !parse_number(text.substr(0, colon), 0, 23, hour) ||
        !parse_number(text.substr(colon + 1), 0, 59, minute)) {
        return false;
    }
    task.runHour = hour;
    task.runMin = minute;
    // Raises the last work hour to the start hour, so "--until 5 --at 8" ends with lastWorkHour 8,
    // while "--at 8 --until 5" leaves it at 5 because options apply in order.
    if (task.lastWorkHour < hour) {
        task.lastWorkHour = hour;
    }
    return true;
}

bool set_date(const std::string &text, TARN_SCHED_TASK &task) {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The fixed shape YYYY-MM-DD is checked by length and dash positions first, so "2024-1-05"
    // fails; the day is only held to 1..31, whatever the month.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !parse_number(text.substr(0, 4), 1970, 9999, year) ||
        !parse_number(text.substr(5, 2), 1, 12, month) ||
        !parse_number(text.substr(8, 2), 1, 31, day)) {
        return false;
    }
    task.startYear = year;
    task.startMonth = month;
    task.startDay = day;
    return true;
}

// Built once on first use; an unknown name or a nonzero result from the library setter both come
// back as false.
bool set_type(const std::string &text, TARN_SCHED_TASK &task) {
    static const std::map<std::string, int (*)(PTARN_SCHED_TASK)> types = {
        {"once", SchedTaskSetTypeOnce},     {"daily", SchedTaskSetTypeDaily},
        {"weekly", SchedTaskSetTypeWeekly}, {"monthly", SchedTaskSetTypeMonthly},
        {"yearly", SchedTaskSetTypeYearly},
    };
    const auto found = types.find(text);
    return found != types.end() && found->second(&task) == 0;
}

bool set_week(const std::string &text, TARN_SCHED_TASK &task) {
    // One 0/1 character per weekday, Sunday first as the help says, so "0111110" selects Monday to
    // Friday; any other length or character fails before the library is called.
    return text.size() == 7 && text.find_first_not_of("01") == std::string::npos &&
           SchedTaskSetWeek(&task, text.c_str()) == 0;
}

// Strictly shorter than capacity leaves room for the terminating NUL, and CR or LF is refused so
// the value stays on one line.
bool set_one_line_text(int (*setter)(PTARN_SCHED_TASK, const char *), size_t capacity,
                       const std::string &text, TARN_SCHED_TASK &task) {
    return text.size() < capacity && text.find_first_of("\r\n") == std::string::npos &&
           setter(&task, text.c_str()) == 0;
}

bool set_power(const std::string &text, TARN_SCHED_TASK &task) {
    if (text != "on" && text != "off") {
        return false;
    }
    task.backend = TARN_SCHED_BACKEND_TARNAUTOPOWER;
    // Switches the task to the power backend; "on" stores "poweron" and "off" stores "poweroff" as
    // the app arguments.
    std::snprintf(task.szAppArgs, sizeof(task.szAppArgs), "power%s", text.c_str());
    return true;
}

// Maps each option that takes a value to its checker; a checker returning false makes
// apply_options report a bad value, and a lookup miss makes it report an unknown option.
const std::map<std::string, Setter> &value_options() {
    static const std::map<std::string, Setter> options = {
        {"--name",
         [](const std::string &v, TARN_SCHED_TASK &t) {
             return set_one_line_text(SchedTaskSetName, sizeof(t.szName), v, t);
         }},
        {"--cmd",
         [](const std::string &v, TARN_SCHED_TASK &t) {
             // An empty command is refused, and the length must leave room for the NUL in szCmd.
             return !v.empty() && v.size() < sizeof(t.szCmd) && SchedTaskSetCmd(&t, v.c_str()) == 0;
         }},
        {"--type", set_type},
        {"--at", set_time},
        {"--date", set_date},
        {"--week", set_week},
        {"--repeat", [](const std::string &v,
                        TARN_SCHED_TASK &t) { return parse_number(v, 0, 23, t.repeatHour); }},
        {"--until", [](const std::string &v,
                       TARN_SCHED_TASK &t) { return parse_number(v, 0, 23, t.lastWorkHour); }},
        {"--owner", [](const std::string &v,
                       TARN_SCHED_TASK &t) { return parse_number(v, 0, 999999999, t.owner); }},
        {"--power", set_power},
    };
    return options;
}

} // namespace

// Lists every key of value_options plus the two flags that apply_options handles without a value.
const char *const kOptionsHelp =
    "  --name TEXT          task name (one line)\n"
    "  --cmd TEXT           command run through the shell as the owner\n"
    "  --type TYPE          once, daily, weekly, monthly or yearly\n"
    "  --at HH:MM           first run time of a day\n"
    "  --repeat H           run again every H hours (0: once a day)\n"
    "  --until H            last hour of a repeating day\n"
    "  --week DAYS          seven 0/1 characters, Sunday first (weekly tasks)\n"
    "  --date YYYY-MM-DD    start date (once, monthly and yearly tasks)\n"
    "  --owner UID          user the command runs as\n"
    "  --power on|off       a power-on or power-off time instead of a command\n"
    "  --enabled, --disabled\n";

// Options apply left to right on the same record, so a repeated option keeps its last value, and
// the first failure stops with the task partly changed.
bool apply_options(const std::vector<std::string> &args, TARN_SCHED_TASK &task,
                   std::string &error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &option = args[i];
        // These two flags take no value and set the state directly.
        if (option == "--enabled" || option == "--disabled") {
            SchedTaskSetState(&task, option == "--enabled" ? 1 : 0);
            continue;
        }
        const auto found = value_options().find(option);
        if (found == value_options().end()) {
            error = "unknown option " + option;
            return false;
        }
        // An option that needs a value but comes last is reported before any setter runs.
        if (i + 1 >= args.size()) {
            error = "option " + option + " needs a value";
            return false;
        }
        // Consumes the value, so the loop resumes at the next option.
        const std::string &value = args[++i];
        if (!found->second(value, task)) {
            error = "bad value for " + option + ": \"" + value + "\"";
            return false;
        }
    }
    return true;
}

// Nine digits keep std::stol in range; "0" and "000" are rejected by the positive check, and "007"
// gives 7.
bool parse_task_id(const std::string &text, long &id) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    id = std::stol(text);
    return id > 0;
}

} // namespace tarnschedtool
