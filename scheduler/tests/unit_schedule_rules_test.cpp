// The pure rules of the task store: next trigger times, crontab lines of tasks, the lowest free
// id, power schedule entries, their ids and the controller's time base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "crontab_block.h"
#include "next_trigger.h"
#include "power_entry.h"
#include "power_time_shift.h"
#include "task_ids.h"
#include "task_properties.h"

namespace {

// Starts from the tarnschedule backend defaults so each case only sets what it tests.
TARN_SCHED_TASK make_task(int type, unsigned hour, unsigned minute) {
    TARN_SCHED_TASK task{};
    tarnsched::task_set_defaults(task, TARN_SCHED_BACKEND_TARNSCHEDULE);
    task.type = type;
    task.runHour = hour;
    task.runMin = minute;
    return task;
}

// Setting TZ to UTC first makes the result the same on any host; mktime normalizes the fields and
// fills tm_wday, which the weekly cases depend on.
std::tm at(int year, int month, int day, int hour, int minute) {
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    std::mktime(&when); // fills the weekday
    return when;
}

// One row: a label for SCOPED_TRACE, the task, the current time and the expected next trigger as
// "YYYY-MM-DD HH:MM" or "N/A".
struct TriggerCase {
    const char *what;
    TARN_SCHED_TASK task;
    std::tm now;
    const char *next;
};

// The task arrives by value, so the changed copy is returned and the base is untouched; the
// capture-free lambdas convert to this plain function pointer.
TARN_SCHED_TASK with(TARN_SCHED_TASK task, void (*change)(TARN_SCHED_TASK &)) {
    change(task);
    return task;
}

TEST(NextTrigger, Table) {
    // A trigger equal to now counts as passed. Repeats run from runHour every repeatHour up to
    // lastWorkHour, 8, 11, 14, 17, so 11:00 gives 14:00 and 17:00 gives the next day's 08:00.
    // szWeek starts on Sunday, so "0100010" is Monday and Friday. Day 31 after January 31 at 09:00
    // becomes February 31, carrying into March 3 of 2026; a February 29 yearly start lands on
    // March 1 in 2027.
    const TriggerCase cases[] = {
        {"daily later today", make_task(TARN_SCHED_TYPE_DAILY, 10, 30), at(2026, 3, 4, 9, 0),
         "2026-03-04 10:30"},
        {"daily at this minute moves on", make_task(TARN_SCHED_TYPE_DAILY, 10, 30),
         at(2026, 3, 4, 10, 30), "2026-03-05 10:30"},
        {"daily across the year end", make_task(TARN_SCHED_TYPE_DAILY, 1, 0),
         at(2026, 12, 31, 23, 0), "2027-01-01 01:00"},
        {"daily across a month end", make_task(TARN_SCHED_TYPE_DAILY, 0, 5), at(2026, 2, 28, 12, 0),
         "2026-03-01 00:05"},
        {"repeating day, next repeat",
         with(make_task(TARN_SCHED_TYPE_DAILY, 8, 0),
              [](TARN_SCHED_TASK &t) { t.repeatHour = 3, t.lastWorkHour = 17; }),
         at(2026, 3, 4, 11, 0), "2026-03-04 14:00"},
        {"repeating day, after the last hour",
         with(make_task(TARN_SCHED_TYPE_DAILY, 8, 0),
              [](TARN_SCHED_TASK &t) { t.repeatHour = 3, t.lastWorkHour = 17; }),
         at(2026, 3, 4, 17, 0), "2026-03-05 08:00"},
        {"weekly Monday and Friday from Friday evening",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 6, 0),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0100010"); }),
         at(2026, 3, 6, 20, 0), "2026-03-09 06:00"},
        {"weekly same day later",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 21, 0),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0000010"); }),
         at(2026, 3, 6, 20, 0), "2026-03-06 21:00"},
        {"weekly one day, a week ahead",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 6, 0),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0000010"); }),
         at(2026, 3, 6, 20, 0), "2026-03-13 06:00"},
        {"weekly across the year end",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 6, 0),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0010000"); }),
         at(2026, 12, 30, 7, 0), "2027-01-05 06:00"},
        {"weekly with no day",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 6, 0),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0000000"); }),
         at(2026, 3, 6, 20, 0), "N/A"},
        {"monthly later this month",
         with(make_task(TARN_SCHED_TYPE_MONTHLY, 3, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2020, t.startDay = 20; }),
         at(2026, 3, 4, 9, 0), "2026-03-20 03:00"},
        {"monthly next month across the year end",
         with(make_task(TARN_SCHED_TYPE_MONTHLY, 3, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2020, t.startDay = 2; }),
         at(2026, 12, 4, 9, 0), "2027-01-02 03:00"},
        {"monthly on the 31st from February carries over",
         with(make_task(TARN_SCHED_TYPE_MONTHLY, 3, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2020, t.startDay = 31; }),
         at(2026, 1, 31, 9, 0), "2026-03-03 03:00"},
        {"monthly start date ahead",
         with(make_task(TARN_SCHED_TYPE_MONTHLY, 3, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2027, t.startMonth = 2, t.startDay = 2; }),
         at(2026, 3, 4, 9, 0), "2027-02-02 03:00"},
        {"yearly passed this year",
         with(make_task(TARN_SCHED_TYPE_YEARLY, 0, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2020, t.startMonth = 2, t.startDay = 29; }),
         at(2026, 3, 4, 9, 0), "2027-03-01 00:00"},
        {"yearly still ahead",
         with(make_task(TARN_SCHED_TYPE_YEARLY, 0, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2020, t.startMonth = 12, t.startDay = 25; }),
         at(2026, 3, 4, 9, 0), "2026-12-25 00:00"},
        {"once in the future",
         with(make_task(TARN_SCHED_TYPE_ONCE, 4, 5),
              [](TARN_SCHED_TASK &t) { t.startYear = 2027, t.startMonth = 1, t.startDay = 1; }),
         at(2026, 12, 31, 23, 59), "2027-01-01 04:05"},
        {"once today, later",
         with(make_task(TARN_SCHED_TYPE_ONCE, 10, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2026, t.startMonth = 3, t.startDay = 4; }),
         at(2026, 3, 4, 9, 0), "2026-03-04 10:00"},
        {"once today, passed",
         with(make_task(TARN_SCHED_TYPE_ONCE, 8, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2026, t.startMonth = 3, t.startDay = 4; }),
         at(2026, 3, 4, 9, 0), "N/A"},
        {"once in the past",
         with(make_task(TARN_SCHED_TYPE_ONCE, 8, 0),
              [](TARN_SCHED_TASK &t) { t.startYear = 2025, t.startMonth = 3, t.startDay = 4; }),
         at(2026, 3, 4, 9, 0), "N/A"},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto next = tarnsched::next_trigger_text(c.task, c.now);
        // A task with no further run still yields a value, the text "N/A", so an empty optional is
        // a failure.
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(c.next, *next);
    }
}

struct LineCase {
    const char *what;
    TARN_SCHED_TASK task;
    const char *line;
};

TEST(CrontabBlock, TaskLines) {
    // Fields are tab separated: minute, hour, day of month, month, weekday, the user root and the
    // run command with the task id. Repeats list hours in the hour field, only runHour when
    // lastWorkHour is earlier; weekly turns szWeek into weekday numbers such as 1,5; monthly fills
    // the day; yearly and once fill day and month, with no year field.
    const LineCase cases[] = {
        {"daily", make_task(TARN_SCHED_TYPE_DAILY, 2, 30),
         "30\t2\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"repeating 8,11,14,17",
         with(make_task(TARN_SCHED_TYPE_DAILY, 8, 0),
              [](TARN_SCHED_TASK &t) { t.repeatHour = 3, t.lastWorkHour = 17; }),
         "0\t8,11,14,17\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"repeating, last work hour before the run hour",
         with(make_task(TARN_SCHED_TYPE_DAILY, 8, 0),
              [](TARN_SCHED_TASK &t) { t.repeatHour = 3, t.lastWorkHour = 5; }),
         "0\t8\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"weekly Monday and Friday",
         with(make_task(TARN_SCHED_TYPE_WEEKLY, 6, 1),
              [](TARN_SCHED_TASK &t) { std::strcpy(t.szWeek, "0100010"); }),
         "1\t6\t*\t*\t1,5\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"monthly",
         with(make_task(TARN_SCHED_TYPE_MONTHLY, 6, 1),
              [](TARN_SCHED_TASK &t) { t.startDay = 15; }),
         "1\t6\t15\t*\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"yearly",
         with(make_task(TARN_SCHED_TYPE_YEARLY, 6, 1),
              [](TARN_SCHED_TASK &t) { t.startDay = 15, t.startMonth = 7; }),
         "1\t6\t15\t7\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
        {"once",
         with(make_task(TARN_SCHED_TYPE_ONCE, 6, 1),
              [](TARN_SCHED_TASK &t) { t.startDay = 3, t.startMonth = 12; }),
         "1\t6\t3\t12\t*\troot\t/tmp/tarnschedtask --run id=5\n"},
    };
    // Taken by copy because the array is const and each row gets its id set.
    for (LineCase c : cases) {
        SCOPED_TRACE(c.what);
        c.task.id = 5;
        EXPECT_EQ(c.line, tarnsched::task_crontab_line(c.task));
    }
}

// The result is the smallest positive id absent from the list, in any order; an empty list gives
// 1.
TEST(TaskIds, LowestFreeId) {
    const struct {
        std::vector<long> ids;
        long next;
    } cases[] = {
        {{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{4, 1, 2}, 3}, {{1}, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.next, tarnsched::lowest_free_id(c.ids));
    }
}

TEST(PowerEntries, IdsAndTasks) {
    using tarnsched::PowerEntry;
    using tarnsched::PowerKind;
    // Fields are the enabled flag, the weekday bit mask, hour and minute, as PackedNumbers also
    // shows.
    const PowerEntry morning{true, 0x7f, 7, 30};
    EXPECT_EQ(71270730, tarnsched::power_entry_id(PowerKind::On, morning));
    const PowerEntry night{false, 0x22, 23, 5};
    EXPECT_EQ(80342305, tarnsched::power_entry_id(PowerKind::Off, night));

    TARN_SCHED_TASK task{};
    // morning's mask has all seven bits, so the task is daily with week "1111111"; the name names
    // the kind and carries the index.
    tarnsched::power_entry_to_task(PowerKind::On, morning, 0, true, task);
    EXPECT_EQ(71270730, task.id);
    EXPECT_EQ(TARN_SCHED_BACKEND_TARNAUTOPOWER, task.backend);
    EXPECT_EQ(TARN_SCHED_TYPE_DAILY, task.type);
    EXPECT_STREQ("1111111", task.szWeek);
    EXPECT_STREQ("Poweron task 0", task.szName);
    EXPECT_STREQ("poweron", task.szAppArgs);
    EXPECT_STREQ("#schedule:power_on#", task.szAction);
    EXPECT_EQ(0, task.canRunFromUi);
    EXPECT_EQ(7u, task.lastWorkHour);
    // The entry must come back from the task fields alone.
    EXPECT_EQ(morning, tarnsched::power_entry_from_task(task));

    // The same task is reused, so this call overwrites the type, week, state and name the first
    // one set; night's mask 0x22 yields a weekly Monday and Friday task.
    tarnsched::power_entry_to_task(PowerKind::Off, night, 3, false, task);
    EXPECT_EQ(TARN_SCHED_TYPE_WEEKLY, task.type);
    EXPECT_STREQ("0100010", task.szWeek);
    // night's false flag turns into the disabled state.
    EXPECT_EQ(TARN_SCHED_STATE_DISABLED, task.state);
    EXPECT_STREQ("Poweroff 3", task.szName);
    EXPECT_EQ(1, task.canRunFromUi);
    EXPECT_EQ(night, tarnsched::power_entry_from_task(task));

    // The id alone must decode back to both the kind and the entry.
    const auto decoded = tarnsched::power_id_decode(80342305);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(PowerKind::Off, decoded->first);
    EXPECT_EQ(night, decoded->second);
    // Ids outside the eight-digit span of the valid ones, and ones that change digits of the
    // morning id, decode to nothing.
    for (long id : {59999999L, 100000000L, 71280730L, 71272430L, 71270760L, 5L}) {
        EXPECT_FALSE(tarnsched::power_id_decode(id).has_value()) << id;
    }
}

TEST(PowerEntries, PackedNumbers) {
    const tarnsched::PowerEntry entry{true, 0x22, 23, 5};
    // The layout is the flag at bit 24, the weekday mask in bits 16 to 23, the hour in bits 8 to
    // 15 and the minute in the low byte.
    EXPECT_EQ((1u << 24) | (0x22u << 16) | (23u << 8) | 5u, tarnsched::power_entry_pack(entry));
    EXPECT_EQ(entry, tarnsched::power_entry_unpack(tarnsched::power_entry_pack(entry)));
    // Refused in turn: a negative number, a bit above the flag, hour 24, minute 60, minute 128 and
    // a value past 32 bits.
    for (long long bad : {-1LL, 1LL << 25, (24LL << 8), 60LL, 1LL << 7, 1LL << 40}) {
        EXPECT_FALSE(tarnsched::power_entry_unpack(bad).has_value()) << bad;
    }
}

// The mask has Sunday at bit 0 and Saturday at bit 6. UTC is local time minus the offset; crossing
// midnight moves every set bit one day, with Sunday and Saturday wrapping into each other.
// Example: Monday and Friday 23:45 at UTC-03:30 become 03:15 on Tuesday and Saturday, mask 0x44.
TEST(PowerEntries, ControllerTimeBase) {
    const struct {
        TARN_AUTO_POWERON local;
        long offset;
        int weekdays, hour, minute;
    } cases[] = {
        {{0x7f, 7, 30}, 0, 0x7f, 7, 30},
        {{0x02, 7, 30}, 2 * 3600, 0x02, 5, 30},               // UTC+2, same day
        {{0x02, 1, 0}, 2 * 3600, 0x01, 23, 0},                // Monday 01:00 at UTC+2 is Sunday
        {{0x01, 0, 30}, 3600, 0x40, 23, 30},                  // Sunday back to Saturday
        {{0x40, 22, 0}, -5 * 3600, 0x01, 3, 0},               // Saturday at UTC-5 is Sunday
        {{0x22, 23, 45}, -(3 * 3600 + 30 * 60), 0x44, 3, 15}, // half-hour zone
    };
    for (const auto &c : cases) {
        // The offset is in seconds, positive east of UTC.
        const TARN_POWERON_TIME utc = tarnsched::power_time_to_utc(c.local, c.offset);
        EXPECT_EQ(c.weekdays, utc.weekdays) << c.offset;
        EXPECT_EQ(c.hour, utc.hour) << c.offset;
        EXPECT_EQ(c.minute, utc.minute) << c.offset;
    }
}

} // namespace
