/* Power schedule entries: the packed numbers of the power schedule file, their task ids and
 * their tasks. */
#ifndef TARNSCHED_POWER_ENTRY_H
#define TARNSCHED_POWER_ENTRY_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarnsched.h"

namespace tarnsched {

enum class PowerKind { On, Off };

struct PowerEntry {
    bool enabled = false;
    int weekdays = 0; /* bit 0 Sunday ... bit 6 Saturday */
    int hour = 0;
    int minute = 0;
    bool operator==(const PowerEntry &) const = default;
};

constexpr long kPowerIdFirst = 60000000;
constexpr long kPowerIdLast = 99999999;

/* The number of an entry in the file (bit 24 enabled, 16-22 weekdays, 8-12 hour, 0-5 minute). */
uint32_t power_entry_pack(const PowerEntry &entry);
/* Nothing when the number has other bits set or an hour or minute out of range. */
std::optional<PowerEntry> power_entry_unpack(long long number);

/* B x 10000000 + weekdays x 10000 + hour x 100 + minute, B = 6/7 (on, disabled/enabled) or
 * 8/9 (off, disabled/enabled). */
long power_entry_id(PowerKind kind, const PowerEntry &entry);
bool power_id_owned(long id);
/* The kind and entry an id stands for; nothing for an id of another backend or one whose
 * fields are out of range. */
std::optional<std::pair<PowerKind, PowerEntry>> power_id_decode(long id);

/* The task of an entry at a 0-based position of its section; list names read "Power%s task
 * %d", single lookups "Power%s %d". */
void power_entry_to_task(PowerKind kind, const PowerEntry &entry, int position, bool inList,
                         TARN_SCHED_TASK &task);
PowerEntry power_entry_from_task(const TARN_SCHED_TASK &task);

} // namespace tarnsched

#endif
