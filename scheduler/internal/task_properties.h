/* The property table of TARN_SCHED_TASK: key, whether it is stored in the task file, whether
 * reading requires it, its default and its text form. It drives the conversion to and from a
 * section, the defaults of a new record, the plugin parameters and sorting. */
#ifndef TARNSCHED_TASK_PROPERTIES_H
#define TARNSCHED_TASK_PROPERTIES_H

#include <cstddef>
#include <span>
#include <string>

#include "tarnsched.h"

namespace tarnsched {

enum class PropertyKind { Signed, Unsigned, State, Type, Text };

struct TaskProperty {
    const char *key;
    bool stored;
    bool required;
    const char *defaultText;
    PropertyKind kind;
    size_t offset;   /* of the field in TARN_SCHED_TASK */
    size_t capacity; /* of a text field */
};

std::span<const TaskProperty> task_properties();
/* Null when no property has the key. */
const TaskProperty *find_task_property(const char *szKey);

/* The value as it is written to a section ("cmd" in the clear). */
std::string property_text(const TARN_SCHED_TASK &task, const TaskProperty &property);
/* Stores a value in its text form: false (code 0x3100) when a number is malformed. An unknown
 * enumeration name leaves the field unchanged; a text is truncated to its field. */
bool property_assign(TARN_SCHED_TASK &task, const TaskProperty &property, const char *szText);
/* Orders two records by the property: negative, 0 or positive. */
int property_compare(const TARN_SCHED_TASK &a, const TARN_SCHED_TASK &b,
                     const TaskProperty &property);

/* Every property at its default, the given backend, no next record. */
void task_set_defaults(TARN_SCHED_TASK &task, int backend);
/* Values a stored task may have: hours and minutes of a day, months, days, a week of seven
 * characters, the known state and type, and single-line texts (a line break would
 * change the task file's sections). False with code 0x0D00 and a log line naming the key. */
bool task_values_valid(const TARN_SCHED_TASK &task);

} // namespace tarnsched

#endif
