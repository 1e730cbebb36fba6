// Setters and getters of the task properties, one pair per property.
#include <cstdio>

#include "arg_check.h"
#include "tarnschedgetter.h"
#include "tarnschedsetter.h"

namespace {

// True when the record pointer is null. The test goes through TLIBC_ARG_INVALID, so every accessor
// in this file rejects a null record with the same check.
bool task_invalid(const TARN_SCHED_TASK *pTask) {
    return TLIBC_ARG_INVALID(((void *)0) != pTask, pTask);
}

// Used by the getters, where both the output pointer and the record must be non-null. The output
// is tested first, and || stops there, so with both null only pVal reaches TLIBC_ARG_INVALID.
bool output_invalid(const void *pVal, const TARN_SCHED_TASK *pTask) {
    return TLIBC_ARG_INVALID(((void *)0) != pVal, pVal) || task_invalid(pTask);
}

// N comes from the field's array type, so the copy is bounded by the real buffer size without a
// length argument. A longer source is cut to N-1 bytes: with N=8, "abcdefghij" is stored as
// "abcdefg".
template <size_t N> int set_text(char (&field)[N], PTARN_SCHED_TASK pTask, const char *szVal) {
    if (task_invalid(pTask) || TLIBC_ARG_INVALID(((void *)0) != szVal, szVal)) {
        return -1;
    }
    // The "%s" format copies szVal literally, so a percent sign in the text is not read as a
    // directive.
    std::snprintf(field, N, "%s", szVal);
    return 0;
}

// cbVal is the caller's buffer size in bytes and must be at least 1. Zero or a negative size is
// refused before anything is written.
int get_text(const char *field, char *szVal, int cbVal, const TARN_SCHED_TASK *pTask) {
    if (TLIBC_ARG_INVALID(((void *)0) != szVal, szVal) || task_invalid(pTask) ||
        TLIBC_ARG_INVALID(0 < cbVal, cbVal)) {
        return -1;
    }
    // snprintf always terminates, so a short buffer gets a cut copy that still returns 0. With
    // cbVal 4 and field "daily", szVal becomes "dai", and the result does not show whether the
    // text was cut.
    std::snprintf(szVal, static_cast<size_t>(cbVal), "%s", field);
    return 0;
}

} // namespace

// Defines the setter and getter for one schedule type. The setter stores the type constant,
// replacing whatever type was there. The getter reports 1 only when the stored type is exactly
// that constant, and 0 otherwise.
#define TASK_TYPE_ACCESSORS(Name, value)                                                           \
    int SchedTaskSetType##Name(PTARN_SCHED_TASK pTask) {                                           \
        if (task_invalid(pTask)) {                                                                 \
            return -1;                                                                             \
        }                                                                                          \
        pTask->type = (value);                                                                     \
        return 0;                                                                                  \
    }                                                                                              \
    int SchedTaskGetType##Name(int *pVal, const TARN_SCHED_TASK *pTask) {                          \
        if (output_invalid(pVal, pTask)) {                                                         \
            return -1;                                                                             \
        }                                                                                          \
        *pVal = pTask->type == (value) ? 1 : 0;                                                    \
        return 0;                                                                                  \
    }

// Flags are kept as 0 or 1 in both directions, and only the exact value 1 counts as true. Setting
// 2 or -1 stores 0, and a stored value other than 1 reads back as 0.
#define TASK_FLAG_ACCESSORS(Name, field)                                                           \
    int SchedTaskSet##Name(PTARN_SCHED_TASK pTask, int blVal) {                                    \
        if (task_invalid(pTask)) {                                                                 \
            return -1;                                                                             \
        }                                                                                          \
        pTask->field = blVal == 1 ? 1 : 0;                                                         \
        return 0;                                                                                  \
    }                                                                                              \
    int SchedTaskGet##Name(int *pVal, const TARN_SCHED_TASK *pTask) {                              \
        if (output_invalid(pVal, pTask)) {                                                         \
            return -1;                                                                             \
        }                                                                                          \
        *pVal = pTask->field == 1 ? 1 : 0;                                                         \
        return 0;                                                                                  \
    }

// The setter converts the argument to the member's own type with static_cast, so an out-of-range
// value is converted, not refused. The getter copies the member back into Type. Range checks
// happen only in task_values_valid, when a record is read from a hash.
#define TASK_NUMBER_ACCESSORS(Name, field, Type)                                                   \
    int SchedTaskSet##Name(PTARN_SCHED_TASK pTask, Type value) {                                   \
        if (task_invalid(pTask)) {                                                                 \
            return -1;                                                                             \
        }                                                                                          \
        pTask->field = static_cast<decltype(pTask->field)>(value);                                 \
        return 0;                                                                                  \
    }                                                                                              \
    int SchedTaskGet##Name(Type *pVal, const TARN_SCHED_TASK *pTask) {                             \
        if (output_invalid(pVal, pTask)) {                                                         \
            return -1;                                                                             \
        }                                                                                          \
        *pVal = pTask->field;                                                                      \
        return 0;                                                                                  \
    }

// With a null record the member cannot be read, so an empty text is passed instead. get_text then
// refuses the null record and returns -1.
#define TASK_TEXT_GETTER(Name, field)                                                              \
    int SchedTaskGet##Name(char *szVal, int cbVal, const TARN_SCHED_TASK *pTask) {                 \
        return get_text(pTask != nullptr ? pTask->field : "", szVal, cbVal, pTask);                \
    }

// The null test comes first because set_text needs pTask->field to bind its array reference. In
// the null case task_invalid still runs, so a null record goes through the same check as in the
// other setters before -1 is returned.
#define TASK_TEXT_ACCESSORS(Name, field)                                                           \
    int SchedTaskSet##Name(PTARN_SCHED_TASK pTask, const char *szVal) {                            \
        return pTask != nullptr ? set_text(pTask->field, pTask, szVal)                             \
                                : (task_invalid(pTask), -1);                                       \
    }                                                                                              \
    TASK_TEXT_GETTER(Name, field)

extern "C" {

// All five type setters write the same member, so setting one type overwrites the previous one.
TASK_TYPE_ACCESSORS(Once, TARN_SCHED_TYPE_ONCE)
TASK_TYPE_ACCESSORS(Daily, TARN_SCHED_TYPE_DAILY)
TASK_TYPE_ACCESSORS(Weekly, TARN_SCHED_TYPE_WEEKLY)
TASK_TYPE_ACCESSORS(Monthly, TARN_SCHED_TYPE_MONTHLY)
TASK_TYPE_ACCESSORS(Yearly, TARN_SCHED_TYPE_YEARLY)

int SchedTaskSetState(PTARN_SCHED_TASK pTask, int blEnabled) {
    if (task_invalid(pTask)) {
        return -1;
    }
    // Any value other than exactly 1 disables the task. For example, passing 2 disables it.
    pTask->state = blEnabled == 1 ? TARN_SCHED_STATE_ENABLED : TARN_SCHED_STATE_DISABLED;
    return 0;
}

// Reports 1 only for the enabled state. Disabled and any other stored state, such as not-existed,
// read as 0.
int SchedTaskGetState(int *pVal, const TARN_SCHED_TASK *pTask) {
    if (output_invalid(pVal, pTask)) {
        return -1;
    }
    *pVal = pTask->state == TARN_SCHED_STATE_ENABLED ? 1 : 0;
    return 0;
}

// A record counts as new while its id equals TARN_SCHED_NEW_ID. TARNSchedTaskSave uses the same
// test to choose between creating and editing.
int SchedTaskGetIsNew(int *pVal, const TARN_SCHED_TASK *pTask) {
    if (output_invalid(pVal, pTask)) {
        return -1;
    }
    *pVal = pTask->id == TARN_SCHED_NEW_ID ? 1 : 0;
    return 0;
}

// Each flag pair here follows the 0/1 rule of TASK_FLAG_ACCESSORS. The number pairs below use
// unsigned int for owner, dates and hours, and long for id and backend. Each text pair binds
// set_text to its fixed array. The next trigger time has only a getter, because
// TARNSchedTaskNextTrigger fills it.
TASK_FLAG_ACCESSORS(SimpleEditForm, simpleEditForm)
TASK_FLAG_ACCESSORS(Listable, listable)
TASK_FLAG_ACCESSORS(CanEditName, canEditName)
TASK_FLAG_ACCESSORS(CanEditOwner, canEditOwner)
TASK_FLAG_ACCESSORS(CanRunAppSameTime, canRunAppSameTime)
TASK_FLAG_ACCESSORS(CanRunTaskSameTime, canRunTaskSameTime)
TASK_FLAG_ACCESSORS(CanRunFromUi, canRunFromUi)
TASK_FLAG_ACCESSORS(CanDeleteFromUi, canDeleteFromUi)
TASK_FLAG_ACCESSORS(CanEditFromUi, canEditFromUi)

TASK_NUMBER_ACCESSORS(Owner, owner, unsigned int)
TASK_NUMBER_ACCESSORS(StartYear, startYear, unsigned int)
TASK_NUMBER_ACCESSORS(StartMonth, startMonth, unsigned int)
TASK_NUMBER_ACCESSORS(StartDay, startDay, unsigned int)
TASK_NUMBER_ACCESSORS(RunHour, runHour, unsigned int)
TASK_NUMBER_ACCESSORS(RunMin, runMin, unsigned int)
TASK_NUMBER_ACCESSORS(RepeatHour, repeatHour, unsigned int)
TASK_NUMBER_ACCESSORS(LastWorkHour, lastWorkHour, unsigned int)
TASK_NUMBER_ACCESSORS(Id, id, long)
TASK_NUMBER_ACCESSORS(Backend, backend, long)

TASK_TEXT_ACCESSORS(EditDialog, szEditDialog)
TASK_TEXT_ACCESSORS(EditForm, szEditForm)
TASK_TEXT_ACCESSORS(Name, szName)
TASK_TEXT_ACCESSORS(AppArgs, szAppArgs)
TASK_TEXT_ACCESSORS(AppName, szAppName)
TASK_TEXT_ACCESSORS(App, szApp)
TASK_TEXT_ACCESSORS(Week, szWeek)
TASK_TEXT_ACCESSORS(Cmd, szCmd)
TASK_TEXT_ACCESSORS(Action, szAction)
TASK_TEXT_GETTER(NextTriggerTime, szNextTriggerTime)

} // extern "C"
