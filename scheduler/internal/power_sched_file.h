/* The power schedule file "/etc/power_sched.conf": the sections "Power On schedule" and
 * "Power Off schedule", one packed entry number per line. */
#ifndef TARNSCHED_POWER_SCHED_FILE_H
#define TARNSCHED_POWER_SCHED_FILE_H

#include <vector>

#include "power_entry.h"

namespace tarnsched {

constexpr const char *kPowerSchedFile = "/etc/power_sched.conf";
constexpr size_t kPowerEntriesMax = 100;

struct PowerSchedule {
    std::vector<PowerEntry> on;
    std::vector<PowerEntry> off;
    std::vector<PowerEntry> &of(PowerKind kind) { return kind == PowerKind::On ? on : off; }
};

/* Both sections; a missing file has no entries. Lines that do not start with a digit are
 * skipped. False (code recorded, reason logged) when the file cannot be read, a number is
 * malformed or a section holds more than 100 entries: a schedule that was not read whole is
 * never written back. */
bool power_schedule_read(PowerSchedule &schedule);
/* Writes both sections to "/tmp/power_sched.conf.tmp" and copies it over the schedule file in
 * one rename. False with the code recorded. */
bool power_schedule_write(const PowerSchedule &schedule);

} // namespace tarnsched

#endif
