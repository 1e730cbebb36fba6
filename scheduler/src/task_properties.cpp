// The property table of a task and the conversions of one property.
#include "task_properties.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "tarnsdk/error.h"

namespace tarnsched {
namespace {

// Signed entries record only the member offset. Capacity is 0 because only text entries need a
// buffer size.
#define SIGNED(key, stored, required, def, field)                                                  \
    TaskProperty {                                                                                 \
        key, stored, required, def, PropertyKind::Signed, offsetof(TARN_SCHED_TASK, field), 0      \
    }
// Unsigned entries are always stored in the task file, so this macro takes no stored argument.
#define UNSIGNED(key, required, def, field)                                                        \
    TaskProperty {                                                                                 \
        key, true, required, def, PropertyKind::Unsigned, offsetof(TARN_SCHED_TASK, field), 0      \
    }
// Text entries also record the array size, which bounds every read and write of that member in
// this file.
#define TEXT(key, stored, required, def, field)                                                    \
    TaskProperty {                                                                                 \
        key, stored, required, def, PropertyKind::Text, offsetof(TARN_SCHED_TASK, field),          \
            sizeof(TARN_SCHED_TASK::field)                                                         \
    }

// Table order is the order in which keys are written to and read from the hash, and the order in
// which defaults are assigned. stored false keeps a property out of the hash, as for backend and
// next trigger time. required true makes a missing key a load error. def is the text used for a
// missing key and by task_set_defaults.
constexpr std::array<TaskProperty, 31> kProperties = {{
    SIGNED("id", true, true, "-1", id),
    SIGNED("backend", false, false, "-1", backend),
    SIGNED("can edit owner", true, false, "1", canEditOwner),
    SIGNED("can edit name", true, false, "1", canEditName),
    SIGNED("listable", true, false, "1", listable),
    SIGNED("can run from ui", true, false, "1", canRunFromUi),
    SIGNED("can delete from ui", true, false, "1", canDeleteFromUi),
    SIGNED("can edit from ui", true, false, "1", canEditFromUi),
    SIGNED("can run app same time", true, false, "1", canRunAppSameTime),
    SIGNED("can run task same time", true, false, "0", canRunTaskSameTime),
    SIGNED("simple edit form", true, false, "0", simpleEditForm),
    UNSIGNED("owner", false, "0", owner),
    UNSIGNED("start year", false, "2012", startYear),
    UNSIGNED("start month", false, "1", startMonth),
    UNSIGNED("start day", false, "1", startDay),
    UNSIGNED("run hour", true, "0", runHour),
    UNSIGNED("run min", true, "0", runMin),
    UNSIGNED("repeat hour", false, "0", repeatHour),
    UNSIGNED("last work hour", false, "0", lastWorkHour),
    TEXT("name", true, true, "", szName),
    TEXT("edit form", true, false, "", szEditForm),
    TEXT("edit dialog", true, false, "TARN.TWS.TaskScheduler.EditDialog", szEditDialog),
    TEXT("app", true, true, "", szApp),
    TEXT("app name", true, true, "", szAppName),
    TEXT("app args", true, false, "", szAppArgs),
    TEXT("action", true, true, "", szAction),
    TEXT("week", true, false, "1111111", szWeek),
    TEXT("cmd", true, true, "", szCmd),
    TEXT("next trigger time", false, false, "", szNextTriggerTime),
    TaskProperty{"state", true, true, "enabled", PropertyKind::State,
                 offsetof(TARN_SCHED_TASK, state), 0},
    TaskProperty{"type", true, true, "daily", PropertyKind::Type, offsetof(TARN_SCHED_TASK, type),
                 0},
}};

#undef SIGNED
#undef UNSIGNED
#undef TEXT

// A state or type is held as the index of its name here. For example, "enabled" is 1 and "weekly"
// is 2.
constexpr std::array<const char *, 3> kStateNames = {"disabled", "enabled", "NotExisted"};
constexpr std::array<const char *, 5> kTypeNames = {"once", "daily", "weekly", "monthly", "yearly"};

// The offsets name members of the record, so each field address keeps its member's alignment.
template <typename T> T &field(TARN_SCHED_TASK &task, const TaskProperty &property) {
    // T must match the member's real type. Throughout this file, Signed, State and Type members
    // are read as int32_t and Unsigned members as uint32_t.
    void *member = reinterpret_cast<char *>(&task) + property.offset;
    return *static_cast<T *>(member);
}

template <typename T> const T &field(const TARN_SCHED_TASK &task, const TaskProperty &property) {
    const void *member = reinterpret_cast<const char *>(&task) + property.offset;
    return *static_cast<const T *>(member);
}

// Out-of-range numbers map to an empty name. For example, state 7 is written as "".
template <size_t N> const char *name_of(const std::array<const char *, N> &names, int32_t value) {
    return value >= 0 && static_cast<size_t>(value) < N ? names[static_cast<size_t>(value)] : "";
}

// Only an exact, case-sensitive match assigns. An unknown name such as "Daily" leaves the old
// value, and property_assign still reports success.
template <size_t N>
void assign_name(const std::array<const char *, N> &names, int32_t &value, const char *szText) {
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(names[i], szText) == 0) {
            value = static_cast<int32_t>(i);
        }
    }
}

/* A whole decimal number within [low, high]. */
bool parse_decimal(const char *szText, long long low, long long high, long long &value) {
    // Empty text is refused here because strtoll would return 0 with end at the terminator, which
    // the checks below would accept.
    if (*szText == '\0') {
        return false;
    }
    char *end = nullptr;
    // errno is cleared so that only an ERANGE raised by this call is detected.
    errno = 0;
    value = std::strtoll(szText, &end, 10);
    // Trailing characters fail the *end test, as in "5x". strtoll itself accepts leading spaces
    // and a sign, so " +5" parses as 5.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Carriage return and line feed are both refused.
bool text_is_one_line(const char *szText) {
    return std::strpbrk(szText, "\r\n") == nullptr;
}

// Returns false so validators can return it directly. value is used only in the log line.
bool value_refused(const char *szKey, long long value) {
    syslog(LOG_ERR, "%s:%d Invalid value of task. key:[%s], val:[%lld]", __FILE_NAME__, __LINE__,
           szKey, value);
    TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
    return false;
}

} // namespace

std::span<const TaskProperty> task_properties() {
    return kProperties;
}

// Linear search by exact key, returning null for an unknown key. TARNSchedTaskListSort reports
// that null as a bad parameter.
const TaskProperty *find_task_property(const char *szKey) {
    for (const TaskProperty &property : kProperties) {
        if (std::strcmp(property.key, szKey) == 0) {
            return &property;
        }
    }
    return nullptr;
}

std::string property_text(const TARN_SCHED_TASK &task, const TaskProperty &property) {
    switch (property.kind) {
    case PropertyKind::Signed:
        return std::to_string(field<int32_t>(task, property));
    case PropertyKind::Unsigned:
        return std::to_string(field<uint32_t>(task, property));
    case PropertyKind::State:
        return name_of(kStateNames, task.state);
    case PropertyKind::Type:
        return name_of(kTypeNames, task.type);
    case PropertyKind::Text:
        break;
    }
    // strnlen bounded by the capacity keeps the read inside the member even if it holds no
    // terminator.
    const char *text = &field<char>(task, property);
    return std::string(text, strnlen(text, property.capacity));
}

// The number kinds break out of the switch to the shared malformed-number log. State, type and
// text always return true.
bool property_assign(TARN_SCHED_TASK &task, const TaskProperty &property, const char *szText) {
    long long number = 0;
    switch (property.kind) {
    case PropertyKind::Signed:
        if (!parse_decimal(szText, INT32_MIN, INT32_MAX, number)) {
            break;
        }
        field<int32_t>(task, property) = static_cast<int32_t>(number);
        return true;
    case PropertyKind::Unsigned:
        // Unsigned fields refuse negatives: "-1" parses as -1, which is below the low bound 0.
        // Signed fields accept only the int32 range.
        if (!parse_decimal(szText, 0, UINT32_MAX, number)) {
            break;
        }
        field<uint32_t>(task, property) = static_cast<uint32_t>(number);
        return true;
    case PropertyKind::State:
        assign_name(kStateNames, task.state, szText);
        return true;
    case PropertyKind::Type:
        assign_name(kTypeNames, task.type, szText);
        return true;
    case PropertyKind::Text: {
        char *text = &field<char>(task, property);
        // At most capacity - 1 bytes are copied, with the terminator written after them, so longer
        // text is cut silently. With capacity 8, "abcdefghij" is stored as "abcdefg".
        const size_t length = strnlen(szText, property.capacity - 1);
        std::memcpy(text, szText, length);
        text[length] = '\0';
        return true;
    }
    }
    syslog(LOG_ERR, "%s:%d Malformed number of task. key:[%s], val:[%s]", __FILE_NAME__, __LINE__,
           property.key, szText);
    TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
    return false;
}

int property_compare(const TARN_SCHED_TASK &a, const TARN_SCHED_TASK &b,
                     const TaskProperty &property) {
    // State and type compare by their numbers. Sorting by "type" therefore gives once, daily,
    // weekly, monthly, yearly rather than alphabetical order.
    switch (property.kind) {
    case PropertyKind::Signed:
    case PropertyKind::State:
    case PropertyKind::Type: {
        const int32_t x = field<int32_t>(a, property);
        const int32_t y = field<int32_t>(b, property);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Values are compared as unsigned, so numbers above INT32_MAX still sort above small ones.
    case PropertyKind::Unsigned: {
        const uint32_t x = field<uint32_t>(a, property);
        const uint32_t y = field<uint32_t>(b, property);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case PropertyKind::Text:
        break;
    }
    // strcmp orders by byte value, so uppercase sorts before lowercase; for example, "Zeta" comes
    // before "alpha".
    return std::strcmp(&field<char>(a, property), &field<char>(b, property));
}

void task_set_defaults(TARN_SCHED_TASK &task, int backend) {
    // Every field is a property: assigning each default leaves nothing of the old record that
    // a reader could see, without clearing 40 KiB of text buffers per record.
    task.next = nullptr;
    // Each table default is valid text for its kind, so every property_assign here succeeds.
    for (const TaskProperty &property : kProperties) {
        property_assign(task, property, property.defaultText);
    }
    // backend is written after the loop, so the caller's value replaces the table default of -1.
    task.backend = backend;
}

// These checks run after loading, and the first one that fails logs through value_refused and
// returns false. For example, run hour 24 is above 23 and is refused under "run hour".
bool task_values_valid(const TARN_SCHED_TASK &task) {
    constexpr uint32_t kLastHour = 23;
    const struct {
        const char *key;
        uint32_t value, low, high;
    } ranges[] = {
        {"run hour", task.runHour, 0, kLastHour},
        {"run min", task.runMin, 0, 59},
        {"repeat hour", task.repeatHour, 0, kLastHour},
        {"last work hour", task.lastWorkHour, 0, kLastHour},
        {"start month", task.startMonth, 1, 12},
        {"start day", task.startDay, 1, 31},
        {"start year", task.startYear, 1970, 9999},
    };
    for (const auto &range : ranges) {
        if (range.value < range.low || range.value > range.high) {
            return value_refused(range.key, range.value);
        }
    }
    // State must be disabled, enabled or not-existed; any value outside that range is refused.
    if (task.state < TARN_SCHED_STATE_DISABLED || task.state > TARN_SCHED_STATE_NOT_EXISTED) {
        return value_refused("state", task.state);
    }
    if (task.type < TARN_SCHED_TYPE_ONCE || task.type > TARN_SCHED_TYPE_YEARLY) {
        return value_refused("type", task.type);
    }
    // Only the length is checked here, not the characters. "1111100" passes, while "11111" is
    // refused with its length 5 in the log.
    if (std::strlen(task.szWeek) != 7) {
        return value_refused("week", static_cast<long long>(std::strlen(task.szWeek)));
    }
    // Every text except cmd must be a single line. cmd is exempt because it is stored
    // base64-encoded.
    for (const TaskProperty &property : kProperties) {
        if (property.kind == PropertyKind::Text && std::strcmp(property.key, "cmd") != 0 &&
            !text_is_one_line(&field<char>(task, property))) {
            return value_refused(property.key, 0);
        }
    }
    return true;
}

} // namespace tarnsched
