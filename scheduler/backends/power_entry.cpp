// Power schedule entries as numbers, ids and tasks.
#include "power_entry.h"

#include <cstdio>

#include "task_properties.h"

namespace tarnsched {
namespace {

// The packed entry uses bit 24 for enabled, bits 16-22 for weekdays, bits 8-12 for the hour and
// bits 0-5 for the minute.
constexpr uint32_t kEnabledBit = 1u << 24;
// A number with any bit outside these fields is refused by power_entry_unpack.
constexpr uint32_t kKnownBits = kEnabledBit | (0x7fu << 16) | (0x1fu << 8) | 0x3fu;
constexpr int kEveryDay = 0x7f;
// Ids are decimal: kind base × 10,000,000 + weekdays × 10,000 + hour × 100 + minute.
constexpr long kKindUnit = 10000000;

// Gives 6 for on disabled, 7 for on enabled, 8 for off disabled and 9 for off enabled;
// power_id_decode relies on exactly these bases.
int kind_base(PowerKind kind, bool enabled) {
    return (kind == PowerKind::On ? 6 : 8) + (enabled ? 1 : 0);
}

} // namespace

// For example, an enabled entry on every day at 07:30 packs to 16777216 + 8323072 + 1792 + 30 =
// 25102110.
uint32_t power_entry_pack(const PowerEntry &entry) {
    return (entry.enabled ? kEnabledBit : 0) | (static_cast<uint32_t>(entry.weekdays) << 16) |
           (static_cast<uint32_t>(entry.hour) << 8) | static_cast<uint32_t>(entry.minute);
}

// Refuses negatives, values above 32 bits, unknown bits, hours above 23 and minutes above 59. The
// 7-bit weekday field accepts any value from 0 to 127.
std::optional<PowerEntry> power_entry_unpack(long long number) {
    if (number < 0 || number > static_cast<long long>(UINT32_MAX) ||
        (static_cast<uint32_t>(number) & ~kKnownBits) != 0) {
        return std::nullopt;
    }
    const auto bits = static_cast<uint32_t>(number);
    PowerEntry entry{(bits & kEnabledBit) != 0, static_cast<int>((bits >> 16) & 0x7f),
                     static_cast<int>((bits >> 8) & 0x1f), static_cast<int>(bits & 0x3f)};
    if (entry.hour > 23 || entry.minute > 59) {
        return std::nullopt;
    }
    return entry;
}

// For example, an enabled power-on at 07:30 on all days gives 7 × 10,000,000 + 1,270,000 + 730 =
// 71270730. The largest id, about 91.3 million, fits the int32 task id.
long power_entry_id(PowerKind kind, const PowerEntry &entry) {
    return kind_base(kind, entry.enabled) * kKindUnit + entry.weekdays * 10000L +
           entry.hour * 100L + entry.minute;
}

bool power_id_owned(long id) {
    return id >= kPowerIdFirst && id <= kPowerIdLast;
}

// Reverses power_entry_id: bases 7 and 9 mean enabled. Since power_id_owned has bounded the id, a
// base of 7 or below means a power-on entry.
std::optional<std::pair<PowerKind, PowerEntry>> power_id_decode(long id) {
    if (!power_id_owned(id)) {
        return std::nullopt;
    }
    const long base = id / kKindUnit;
    const long rest = id % kKindUnit;
    PowerEntry entry{base == 7 || base == 9, static_cast<int>(rest / 10000),
                     static_cast<int>(rest / 100 % 100), static_cast<int>(rest % 100)};
    // Decimal digits can encode weekdays up to 999 or minutes up to 99, so the fields are
    // range-checked again here.
    if (entry.weekdays > kEveryDay || entry.hour > 23 || entry.minute > 59) {
        return std::nullopt;
    }
    return std::make_pair(base <= 7 ? PowerKind::On : PowerKind::Off, entry);
}

// Starts from the backend defaults and then overrides them. The id comes from power_entry_id, so
// power_id_decode can recover the entry from the task. Weekdays 0x7f make a daily task and any
// other set makes a weekly one. Only power-off tasks can be run from the UI. The name carries the
// position, with "task" added when inList is set.
void power_entry_to_task(PowerKind kind, const PowerEntry &entry, int position, bool inList,
                         TARN_SCHED_TASK &task) {
    task_set_defaults(task, TARN_SCHED_BACKEND_TARNAUTOPOWER);
    const char *onOff = kind == PowerKind::On ? "on" : "off";
    task.id = static_cast<int32_t>(power_entry_id(kind, entry));
    task.state = entry.enabled ? TARN_SCHED_STATE_ENABLED : TARN_SCHED_STATE_DISABLED;
    for (int day = 0; day < 7; ++day) {
        task.szWeek[day] = (entry.weekdays & (1 << day)) != 0 ? '1' : '0';
    }
    // szWeek holds seven day characters plus its terminator.
    task.szWeek[7] = '\0';
    task.type = entry.weekdays == kEveryDay ? TARN_SCHED_TYPE_DAILY : TARN_SCHED_TYPE_WEEKLY;
    task.runHour = static_cast<uint32_t>(entry.hour);
    task.runMin = static_cast<uint32_t>(entry.minute);
    task.repeatHour = 0;
    task.lastWorkHour = static_cast<uint32_t>(entry.hour);
    task.canEditName = 0;
    task.canEditOwner = 0;
    task.listable = 1;
    task.canRunAppSameTime = 1;
    task.canRunTaskSameTime = 1;
    task.canRunFromUi = kind == PowerKind::Off ? 1 : 0;
    std::snprintf(task.szApp, sizeof(task.szApp), "TARN.TWS.TaskScheduler.AutoPower");
    std::snprintf(task.szAppName, sizeof(task.szAppName), "#schedule:power_on_off#");
    std::snprintf(task.szAppArgs, sizeof(task.szAppArgs), "power%s", onOff);
    std::snprintf(task.szAction, sizeof(task.szAction), "#schedule:power_%s#", onOff);
    std::snprintf(task.szName, sizeof(task.szName), inList ? "Power%s task %d" : "Power%s %d",
                  onOff, position);
}

// Inverse of power_entry_to_task for the fields it sets: enabled state, hour, minute, and a
// weekday bit for each szWeek character other than '0' up to the first NUL. The kind is not
// carried in the entry.
PowerEntry power_entry_from_task(const TARN_SCHED_TASK &task) {
    PowerEntry entry{task.state == TARN_SCHED_STATE_ENABLED, 0, static_cast<int>(task.runHour),
                     static_cast<int>(task.runMin)};
    for (int day = 0; day < 7 && task.szWeek[day] != '\0'; ++day) {
        if (task.szWeek[day] != '0') {
            entry.weekdays |= 1 << day;
        }
    }
    return entry;
}

} // namespace tarnsched
