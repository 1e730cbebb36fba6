// The task block of the crontab: its lines, and the rewrite that puts it at the end.
#include "crontab_block.h"

#include <cstdio>
#include <string_view>
#include <syslog.h>

#include "file_rewrite.h"
#include "tarnsdk/error.h"
#include "tarnsdk/schedule.h"

namespace tarnsched {
namespace {

// Size of the stack buffer that one crontab line is built in.
constexpr size_t kLineMax = 8192;

// Lists the hours from runHour up to the later of lastWorkHour and runHour, stepping by
// repeatHour. For example, runHour 8, repeatHour 4 and lastWorkHour 20 give "8,12,16,20". A
// lastWorkHour below runHour gives just "8". The only caller calls it only when repeatHour is
// nonzero.
std::string hour_list(const TARN_SCHED_TASK &task) {
    const unsigned last = task.lastWorkHour > task.runHour ? task.lastWorkHour : task.runHour;
    std::string hours;
    for (unsigned hour = task.runHour; hour <= last; hour += task.repeatHour) {
        hours += (hours.empty() ? "" : ",") + std::to_string(hour);
    }
    return hours;
}

// Each of the first seven szWeek characters other than '0' adds its index as a weekday number, and
// the scan stops at the first NUL. For example, "0101010" gives "1,3,5".
std::string weekday_list(const TARN_SCHED_TASK &task) {
    std::string days;
    for (int day = 0; day < 7 && task.szWeek[day] != '\0'; ++day) {
        if (task.szWeek[day] != '0') {
            days += (days.empty() ? "" : ",") + std::to_string(day);
        }
    }
    return days;
}

} // namespace

// A weekly task with no day selected would have an empty weekday field, so it gets no line. Every
// other type gets one.
bool task_has_crontab_line(const TARN_SCHED_TASK &task) {
    return task.type != TARN_SCHED_TYPE_WEEKLY || !weekday_list(task).empty();
}

// Builds a system-crontab line of the form minute, hour(s), day, month, weekday, user root, then
// the runner called with the task id. For example, a daily task at 02:30 with id 5 falls to the
// default case and gives "30\t2\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=5\n".
std::string task_crontab_line(const TARN_SCHED_TASK &task) {
    char line[kLineMax];
    int length =
        task.repeatHour == 0
            ? std::snprintf(line, sizeof(line), "%u\t%u\t", task.runMin, task.runHour)
            : std::snprintf(line, sizeof(line), "%u\t%s\t", task.runMin, hour_list(task).c_str());
    // Offset just past the minute and hour fields, where the date fields are appended.
    const size_t at = static_cast<size_t>(length);
    switch (task.type) {
    case TARN_SCHED_TYPE_ONCE:
    case TARN_SCHED_TYPE_YEARLY:
        length = std::snprintf(line + at, sizeof(line) - at, "%u\t%u\t*\t", task.startDay,
                               task.startMonth);
        break;
    case TARN_SCHED_TYPE_MONTHLY:
        length = std::snprintf(line + at, sizeof(line) - at, "%u\t*\t*\t", task.startDay);
        break;
    case TARN_SCHED_TYPE_WEEKLY:
        length =
            std::snprintf(line + at, sizeof(line) - at, "*\t*\t%s\t", weekday_list(task).c_str());
        break;
    default:
        length = std::snprintf(line + at, sizeof(line) - at, "*\t*\t*\t");
        break;
    }
    // Offset past the date fields, where the user and command are appended.
    const size_t tail = at + static_cast<size_t>(length);
    std::snprintf(line + tail, sizeof(line) - tail, "root\t%s --run id=%ld\n",
                  TARN_SCHED_TASK_RUNNER, static_cast<long>(task.id));
    return line;
}

// Without a crontab, the file is created holding the block alone. Otherwise every line not naming
// the runner is kept, and the block is written after them before the commit. Any failing step
// returns false before crond is signalled.
bool rewrite_crontab_block(const std::string &block) {
    tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
    switch (rewrite.open(TARN_CRONTAB_PATH)) {
    case tarnsdk::RewriteStart::Missing:
        if (!tarnsdk::create_file(TARN_CRONTAB_PATH, block, 0644)) {
            return false;
        }
        break;
    case tarnsdk::RewriteStart::Failed:
        return false;
    case tarnsdk::RewriteStart::Ready:
        while (rewrite.next_line()) {
            // Lines naming the runner belong to the previous block and are dropped, so the new
            // block replaces the old one rather than adding to it.
            if (rewrite.text().find(TARN_SCHED_TASK_RUNNER) == std::string_view::npos &&
                !rewrite.copy_line()) {
                return false;
            }
        }
        if (!rewrite.read_to_end() || !rewrite.start_line() || !rewrite.write(block) ||
            !rewrite.commit()) {
            return false;
        }
        break;
    }
    // A failed signal to crond is only logged; the file change already stands, so true is still
    // returned.
    if (TARNCrondHup() != 0) {
        syslog(LOG_ERR, "%s:%d Failed to hup crond.", __FILE_NAME__, __LINE__);
    }
    return true;
}

} // namespace tarnsched
