// A task record as a section of the task file and back: the property table's keys, defaults,
// required keys, the Base64 command and the refused values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tarnsched.h"
#include "tarnschedgetter.h"
#include "tarnschedsetter.h"
#include "tarnsdk/error.h"

namespace {

// These deleters let unique_ptr release hashes and tasks through the library's own free calls.
struct HashFree {
    void operator()(PTLIBSZHASH pHash) const { TLIBCSzHashFree(pHash); }
};
struct TaskFree {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};
using Hash = std::unique_ptr<TLIBSZHASH, HashFree>;
using Task = std::unique_ptr<TARN_SCHED_TASK, TaskFree>;

// The hash is passed by address because the conversion may replace it; whatever pointer it leaves
// is the one kept.
Hash to_hash(const TARN_SCHED_TASK &task) {
    PTLIBSZHASH hash = TLIBCSzHashAlloc(1024);
    EXPECT_EQ(0, TARNSchedTaskToHash(&hash, &task));
    return Hash(hash);
}

void set(Hash &hash, const char *key, const char *value) {
    // Ownership is released for the call since setting a value may move the hash; resetting with
    // the returned pointer keeps the unique_ptr from freeing a stale one.
    PTLIBSZHASH raw = hash.release();
    ASSERT_GE(TLIBCSzHashSetValue(&raw, key, value), 0);
    hash.reset(raw);
}

// A weekly Monday and Friday task at 08:15 with every required text set, so it converts cleanly
// and each case changes one key.
Task sample_task() {
    Task task(TARNSchedTaskAlloc());
    SchedTaskSetId(task.get(), 7);
    SchedTaskSetName(task.get(), "backup");
    SchedTaskSetApp(task.get(), "TARN.App");
    SchedTaskSetAppName(task.get(), "#app#");
    SchedTaskSetAction(task.get(), "#run#");
    SchedTaskSetTypeWeekly(task.get());
    SchedTaskSetWeek(task.get(), "0100010");
    SchedTaskSetRunHour(task.get(), 8);
    SchedTaskSetRunMin(task.get(), 15);
    return task;
}

// A fresh record has id TARN_SCHED_NEW_ID and reports itself as new.
TEST(TaskHash, NewRecordHoldsTheDefaults) {
    Task task(TARNSchedTaskAlloc());
    EXPECT_EQ(TARN_SCHED_BACKEND_TARNSCHEDULE, task->backend);
    EXPECT_EQ(TARN_SCHED_NEW_ID, task->id);
    EXPECT_STREQ("1111111", task->szWeek);
    EXPECT_STREQ("TARN.TWS.TaskScheduler.EditDialog", task->szEditDialog);
    EXPECT_EQ(2012u, task->startYear);
    EXPECT_EQ(TARN_SCHED_STATE_ENABLED, task->state);
    EXPECT_EQ(TARN_SCHED_TYPE_DAILY, task->type);
    EXPECT_EQ(1, task->canEditOwner);
    EXPECT_EQ(0, task->canRunTaskSameTime);
    int isNew = 0;
    ASSERT_EQ(0, SchedTaskGetIsNew(&isNew, task.get()));
    EXPECT_EQ(1, isNew);
}

TEST(TaskHash, StoredKeysAndTheirTextForms) {
    Task task = sample_task();
    Hash hash = to_hash(*task);
    EXPECT_STREQ("7", TLIBCSzHashGetValue(hash.get(), "id"));
    EXPECT_STREQ("weekly", TLIBCSzHashGetValue(hash.get(), "type"));
    EXPECT_STREQ("enabled", TLIBCSzHashGetValue(hash.get(), "state"));
    EXPECT_STREQ("0100010", TLIBCSzHashGetValue(hash.get(), "week"));
    // An empty command is still stored, as an empty value, while backend and the next trigger time
    // are not written as keys.
    EXPECT_STREQ("", TLIBCSzHashGetValue(hash.get(), "cmd"));
    EXPECT_EQ(nullptr, TLIBCSzHashGetValue(hash.get(), "backend"));
    EXPECT_EQ(nullptr, TLIBCSzHashGetValue(hash.get(), "next trigger time"));
}

TEST(TaskHash, CommandSurvivesAsBase64) {
    // Lengths one to three cover each Base64 padding case, and the first command mixes tabs,
    // newlines, quotes, backslashes and shell characters.
    const std::string commands[] = {
        "echo \"a\tb\" 'c'\nrm -f /tmp/x; \\\n`date` $HOME\r\n",
        "a",
        "ab",
        "abc",
        "",
        std::string(16383, 'z'),
    };
    for (const std::string &command : commands) {
        SCOPED_TRACE(command.size());
        Task task = sample_task();
        ASSERT_EQ(0, SchedTaskSetCmd(task.get(), command.c_str()));
        Hash hash = to_hash(*task);
        const char *stored = TLIBCSzHashGetValue(hash.get(), "cmd");
        ASSERT_NE(nullptr, stored);
        // The stored form must hold none of these characters, whatever the command contains.
        EXPECT_EQ(nullptr, std::strpbrk(stored, "\t\n\"' "));
        Task loaded(TARNSchedTaskAlloc());
        ASSERT_EQ(0, TARNSchedTaskFromHash(hash.get(), loaded.get()));
        EXPECT_EQ(command, loaded->szCmd);
    }
    // A hand-written Base64 value must decode on load too.
    Task task = sample_task();
    Hash hash = to_hash(*task);
    set(hash, "cmd", "ZWNobyBoaQ==");
    ASSERT_EQ(0, TARNSchedTaskFromHash(hash.get(), task.get()));
    EXPECT_STREQ("echo hi", task->szCmd);
}

// Required keys make loading fail with error 0x2000; the optional ones fall back to defaults.
TEST(TaskHash, MissingKeys) {
    const struct {
        const char *key;
        bool loads;
    } cases[] = {
        {"id", false},        {"run hour", false},   {"run min", false},    {"name", false},
        {"app", false},       {"app name", false},   {"action", false},     {"cmd", false},
        {"state", false},     {"type", false},       {"week", true},        {"owner", true},
        {"start year", true}, {"edit dialog", true}, {"repeat hour", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        Task task = sample_task();
        Hash hash = to_hash(*task);
        TLIBCSzHashRemoveKey(hash.get(), c.key);
        Task loaded(TARNSchedTaskAlloc());
        EXPECT_EQ(c.loads ? 0 : -1, TARNSchedTaskFromHash(hash.get(), loaded.get()));
        if (!c.loads) {
            EXPECT_EQ(0x2000, TLIBCErrGet());
        }
    }
    Task task = sample_task();
    Hash hash = to_hash(*task);
    TLIBCSzHashRemoveKey(hash.get(), "week");
    ASSERT_EQ(0, TARNSchedTaskFromHash(hash.get(), task.get()));
    // A missing week becomes every day.
    EXPECT_STREQ("1111111", task->szWeek);
}

// Out-of-range numbers, weeks of six and eight characters, trailing junk, empty and negative
// numbers, an oversized id, text that is not Base64, Base64 with a bad padded length and an
// exponent form must each fail the load.
TEST(TaskHash, BadValuesAreRefused) {
    const struct {
        const char *key;
        const char *value;
    } cases[] = {
        {"run hour", "24"},       {"run min", "60"},      {"repeat hour", "99"},
        {"last work hour", "24"}, {"start month", "13"},  {"start month", "0"},
        {"start day", "32"},      {"week", "111111"},     {"week", "11111111"},
        {"run hour", "8x"},       {"run hour", ""},       {"run hour", "-1"},
        {"id", "99999999999"},    {"cmd", "not base64!"}, {"cmd", "YWJj="},
        {"owner", "1e3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Task task = sample_task();
        Hash hash = to_hash(*task);
        set(hash, c.key, c.value);
        EXPECT_EQ(-1, TARNSchedTaskFromHash(hash.get(), task.get()));
    }
}

// An unknown type name leaves type at the fresh record's default, daily, and the load still
// succeeds.
TEST(TaskHash, UnknownEnumerationNameKeepsTheField) {
    Task task = sample_task();
    Hash hash = to_hash(*task);
    set(hash, "type", "hourly");
    set(hash, "state", "NotExisted");
    Task loaded(TARNSchedTaskAlloc());
    ASSERT_EQ(0, TARNSchedTaskFromHash(hash.get(), loaded.get()));
    EXPECT_EQ(TARN_SCHED_TYPE_DAILY, loaded->type);
    EXPECT_EQ(TARN_SCHED_STATE_NOT_EXISTED, loaded->state);
}

TEST(TaskAccessors, ChecksAndTruncation) {
    Task task(TARNSchedTaskAlloc());
    // A null task is refused with error 0x0D00, and so is a null text.
    EXPECT_EQ(-1, SchedTaskSetName(nullptr, "x"));
    EXPECT_EQ(0x0D00, TLIBCErrGet());
    EXPECT_EQ(-1, SchedTaskSetName(task.get(), nullptr));
    int flag = 0;
    EXPECT_EQ(-1, SchedTaskGetListable(nullptr, task.get()));
    EXPECT_EQ(-1, SchedTaskGetListable(&flag, nullptr));
    // Flags are set only by the value 1, so 5 reads back as 0; state 2 likewise reads back as 0.
    ASSERT_EQ(0, SchedTaskSetListable(task.get(), 5));
    ASSERT_EQ(0, SchedTaskGetListable(&flag, task.get()));
    EXPECT_EQ(0, flag) << "only 1 sets a flag";
    ASSERT_EQ(0, SchedTaskSetState(task.get(), 2));
    ASSERT_EQ(0, SchedTaskGetState(&flag, task.get()));
    EXPECT_EQ(0, flag);
    // The setter keeps the first seven characters; the getter cuts to the buffer, so four bytes
    // hold three characters and the terminator.
    ASSERT_EQ(0, SchedTaskSetWeek(task.get(), "1010101010"));
    EXPECT_STREQ("1010101", task->szWeek);
    char small[4];
    ASSERT_EQ(0, SchedTaskGetWeek(small, sizeof(small), task.get()));
    EXPECT_STREQ("101", small);
    // Each type has its own query, so after monthly the daily one answers 0.
    ASSERT_EQ(0, SchedTaskSetTypeMonthly(task.get()));
    ASSERT_EQ(0, SchedTaskGetTypeMonthly(&flag, task.get()));
    EXPECT_EQ(1, flag);
    ASSERT_EQ(0, SchedTaskGetTypeDaily(&flag, task.get()));
    EXPECT_EQ(0, flag);
    unsigned hour = 0;
    ASSERT_EQ(0, SchedTaskSetRunHour(task.get(), 17));
    ASSERT_EQ(0, SchedTaskGetRunHour(&hour, task.get()));
    EXPECT_EQ(17u, hour);
}

TEST(TaskList, SortsByNumbersAndTexts) {
    PTARN_SCHED_TASK list = nullptr;
    const struct {
        long id;
        const char *name;
    } tasks[] = {{10, "b"}, {2, "c"}, {33, "a"}, {4, "b"}};
    for (const auto &t : tasks) {
        PTARN_SCHED_TASK task = TARNSchedTaskAlloc();
        task->id = static_cast<int32_t>(t.id);
        SchedTaskSetName(task, t.name);
        // Pushing each task at the head leaves the list as 4, 33, 2, 10.
        task->next = list;
        list = task;
    }
    auto ids = [&] {
        std::string text;
        for (const TARN_SCHED_TASK *t = list; t != nullptr; t = t->next) {
            text += std::to_string(t->id) + " ";
        }
        return text;
    };
    ASSERT_EQ(0, TARNSchedTaskListSort(&list, "id", 1));
    EXPECT_EQ("2 4 10 33 ", ids());
    ASSERT_EQ(0, TARNSchedTaskListSort(&list, "id", 0));
    EXPECT_EQ("33 10 4 2 ", ids());
    ASSERT_EQ(0, TARNSchedTaskListSort(&list, "name", 1));
    // The descending list sorted by name is a, b, b, c; the b tasks, 10 and 4, keep their order,
    // so the sort is stable.
    EXPECT_EQ("33 10 4 2 ", ids()) << "equal names keep their order";
    // An unknown sort key is refused.
    EXPECT_EQ(-1, TARNSchedTaskListSort(&list, "colour", 1));
    TARNSchedTaskListFree(list);
}

} // namespace
