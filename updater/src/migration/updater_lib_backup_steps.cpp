// Backup jobs of old releases: folder lists named by absolute folder names, schedules carried
// from crontab lines into tasks of the task store, and the tasks' commands refreshed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "szlist_block.h"
#include "tarnsched.h"
#include "tarnschedgetter.h"
#include "tarnschedsetter.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/lunbkp.h"
#include "tarnsdk/schedule.h"
#include "updater_lib_hash.h"
#include "updater_lib_store_steps.h"

namespace {

constexpr const char *kLocalBkpConf = "/etc/tarnlocalbkp.conf";
constexpr const char *kNetBkpConf = "/etc/tarnnetbkp.conf";
constexpr const char *kS3BkpConf = "/etc/tarnnetbkps3.conf";
constexpr const char *kLunBkpConf = TARN_LUNBKP_TASK_CONF;
// Every key is written tab-indented with its value in double quotes, both when a whole section is
// rewritten and when a single value is set.
constexpr const char *kQuotedEntryFormat = "\t%s=\"%s\"\n";
// A converted folder list of this many characters or more fails the conversion of its file.
constexpr size_t kFoldersMax = 4094;
// Also the size of the buffer that reads "schedule_id" in UpdateBackupSchedSetting.
constexpr size_t kCommandMax = 1024;
constexpr int kSectionHashSize = 1024;
constexpr int kListSize = 1024;

/* One backup kind: its settings file and how its job command is built. */
struct BackupKind {
    const char *szConf;
    const char *szProgram;
    // Takes the program first and then the job name; the name is the part that job_command checks.
    const char *szFormat;
    const char *szFailure; /* logged when refreshing its tasks failed */
};
constexpr BackupKind kLocal = {kLocalBkpConf, "/usr/tarn/bin/tarnlocalbkp", "%s -a \"%s\"",
                               "UpdateBackupSchedSetting() failed, local backup."};
constexpr BackupKind kNet = {kNetBkpConf, "/usr/tarn/bin/tarnnetbkp", "%s -a \"%s\"",
                             "UpdateBackupSchedSetting() failed, network backup."};
// Cloud and LUN jobs use other options than the "-a" of local and network jobs.
constexpr BackupKind kS3 = {kS3BkpConf, "/usr/tarn/bin/tarnnetbkps3", "%s --s3add \"%s\"",
                            "UpdateBackupSchedSetting() failed, s3 backup"};
constexpr BackupKind kLun = {kLunBkpConf, "/usr/tarn/bin/tarnlunbkp", "%s --eq \"%s\"",
                             "UpdateBackupSchedSetting() failed, lun backup"};

/* Task "app" and "action" by kind number: 0 local, 1 network, 2 cloud, 3 and 4 LUN to a local
 * or network destination. */
struct TaskLabels {
    const char *szApp;
    const char *szAction;
};
// Indexed by the kind number passed to fill_backup_task, so the order must stay 0 to 4;
// kLunLocalKind and kLunNetworkKind point at the last two entries.
constexpr TaskLabels kLabels[] = {
    {"TARN.TWS.BackupApp.LocalBackup", "#tree:leaf_usbbkp#"},
    {"TARN.TWS.BackupApp.NetBackup", "#netbackup:netbkp_subject#"},
    {"TARN.TWS.BackupApp.S3Backup", "#netbackup:netbkp_s3_main_subject#"},
    {"TARN.TWS.BackupApp.LUNBackup", "#lunbkp:local_lunbkp#"},
    {"TARN.TWS.BackupApp.LUNBackup", "#lunbkp:net_lunbkp#"},
};
constexpr int kLunLocalKind = 3;
constexpr int kLunNetworkKind = 4;

// Lets a unique_ptr hand a task back to TARNSchedTaskFree on every return path, failures included.
struct TaskFree {
    void operator()(PTARN_SCHED_TASK pTask) const { TARNSchedTaskFree(pTask); }
};
using TaskOwner = std::unique_ptr<TARN_SCHED_TASK, TaskFree>;

/* The job's command; empty when the job name could change what the command line does once a
 * shell reads it (the name sits between double quotes). */
std::string job_command(const BackupKind &kind, const char *szJob) {
    // Double quote, backslash, dollar, backtick and newline are rejected: inside double quotes a
    // shell still acts on them, or they end the line. A job named a$b gives an empty command.
    if (std::string_view(szJob).find_first_of("\"\\$`\n") != std::string_view::npos) {
        TLIBC_LOG_ERR("Skip backup job with unsafe name [%s] in %s", szJob, kind.szConf);
        return "";
    }
    char szCommand[kCommandMax];
    const int length = snprintf(szCommand, sizeof(szCommand), kind.szFormat, kind.szProgram, szJob);
    // snprintf returns the length it wanted to write, so a command of 1024 characters or more
    // gives an empty string, not a cut-off one.
    return length > 0 && static_cast<size_t>(length) < sizeof(szCommand) ? szCommand : "";
}

/* "photo,video" gives "/photo:/video". */
std::string folders_of(std::string_view shares) {
    // An empty list stays empty instead of becoming "/".
    if (shares.empty()) {
        return "";
    }
    std::string folders = "/";
    for (char c : shares) {
        // A single name gets only the leading slash: "music" gives "/music".
        folders += c == ',' ? std::string(":/") : std::string(1, c);
    }
    return folders;
}

/* The folder-list conversion of one settings file. */
bool convert_shares_to_folders(const char *szConf) {
    // A missing file counts as converted.
    if (TLIBCFileExist(szConf) != 1) {
        return true;
    }
    tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kSectionHashSize));
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(kListSize));
    if (!hash || sections.get() == nullptr) {
        TLIBC_LOG_ERR("Out of memory");
        return false;
    }
    // A file with no sections, or one whose sections cannot be listed, also counts as converted.
    if (TLIBCFileEnumSection(szConf, sections.address()) <= 0) {
        return true;
    }
    // The loop ends when TLIBCSzListGet returns null past the last section.
    for (int i = 0; const char *szSection = TLIBCSzListGet(sections.get(), i); ++i) {
        // The hash is reused for each section; without the reset, keys of the previous section
        // would be written into this one.
        TLIBCSzHashReset(hash.get());
        updt_read_section(szConf, szSection, hash);
        // A section that already has bkp_folders keeps it, so running the step again changes
        // nothing there.
        if (TLIBCSzHashGetValue(hash.get(), "bkp_folders") == nullptr) {
            const char *szShares = TLIBCSzHashGetValue(hash.get(), "bkp_shares");
            const std::string folders = szShares != nullptr ? folders_of(szShares) : "";
            // A section with neither key, or a list that is too long, stops the whole file:
            // earlier sections stay converted, later ones are left as they were.
            if (szShares == nullptr || folders.size() >= kFoldersMax ||
                updt_set_hash_value(hash, "bkp_folders", folders.c_str()) < 0) {
                TLIBC_LOG_ERR("Fail to convert bkp_share to bkp_folder in %s", szConf);
                return false;
            }
        }
        // bkp_shares is dropped even from sections that already had bkp_folders.
        TLIBCSzHashRemoveKey(hash.get(), "bkp_shares");
        if (TLIBCFileSetSection(szConf, szSection, nullptr, hash.get(), kQuotedEntryFormat) < 0) {
            TLIBC_LOG_ERR("Fail to convert bkp_share to bkp_folder in %s", szConf);
            return false;
        }
    }
    return true;
}

// Character n is '1' when bit n is set, bit 0 first; 5 gives "1010000". Bits above 6 are ignored.
std::string week_of(int weekdays) {
    std::string week;
    for (int day = 0; day < 7; ++day) {
        week += (weekdays & (1 << day)) != 0 ? '1' : '0';
    }
    return week;
}

bool fill_backup_task(PTARN_SCHED_TASK pTask, const char *szCommand, const char *szJob, int kind,
                      const TARNSCHEDULE &schedule) {
    // The && chain stops at the first setter that fails; the task is made weekly on the days of
    // week_of, at the schedule's start hour and minute.
    bool ok = SchedTaskSetId(pTask, TARN_SCHED_NEW_ID) == 0 &&
              SchedTaskSetCmd(pTask, szCommand) == 0 && SchedTaskSetState(pTask, 1) == 0 &&
              SchedTaskSetName(pTask, szJob) == 0 &&
              SchedTaskSetAppName(pTask, "#backup:app_name#") == 0 &&
              SchedTaskSetApp(pTask, kLabels[kind].szApp) == 0 &&
              SchedTaskSetAction(pTask, kLabels[kind].szAction) == 0 &&
              SchedTaskSetWeek(pTask, week_of(schedule.weekdays).c_str()) == 0 &&
              SchedTaskSetTypeWeekly(pTask) == 0 &&
              SchedTaskSetRunHour(pTask, static_cast<unsigned int>(schedule.startHour)) == 0 &&
              SchedTaskSetRunMin(pTask, static_cast<unsigned int>(schedule.minute)) == 0;
    // End hour and hour interval are only set when positive; 0 leaves the task's own value.
    if (ok && schedule.endHour > 0) {
        ok = SchedTaskSetLastWorkHour(pTask, static_cast<unsigned int>(schedule.endHour)) == 0;
    }
    if (ok && schedule.hourInterval > 0) {
        ok = SchedTaskSetRepeatHour(pTask, static_cast<unsigned int>(schedule.hourInterval)) == 0;
    }
    // The task may run alongside other tasks and the same app, cannot be started from the UI, has
    // owner 0, and neither its name nor its owner can be edited.
    return ok && SchedTaskSetCanRunAppSameTime(pTask, 1) == 0 &&
           SchedTaskSetCanRunTaskSameTime(pTask, 1) == 0 &&
           SchedTaskSetCanRunFromUi(pTask, 0) == 0 && SchedTaskSetOwner(pTask, 0) == 0 &&
           SchedTaskSetCanEditName(pTask, 0) == 0 && SchedTaskSetCanEditOwner(pTask, 0) == 0;
}

bool set_job_value(const char *szConf, const char *szJob, const char *szKey, const char *szValue) {
    // Callers decide whether a failure matters: a failed "schedule_id" fails the job, a failed
    // "dest_type" is only logged.
    if (TLIBCFileSetSectionValue(szConf, szJob, szKey, szValue, kQuotedEntryFormat) < 0) {
        TLIBC_LOG_ERR("TLIBCFileSetSectionValue() failed!! task=[%s], tarnerr=[0x%04X]", szJob,
                      TLIBCErrGet());
        return false;
    }
    return true;
}

/* Kind number of a LUN job: network when a server is named. -1 when its settings cannot be
 * read. */
int lun_kind(const char *szJob) {
    // Zero-filled so that server and IP strings the lookup leaves untouched read as empty.
    TARN_LUNBKP_TASK task{};
    if (TARNLunBkpTaskGet(szJob, &task) != 0) {
        TLIBC_LOG_ERR("Failed to get task config, task = %s", szJob);
        return -1;
    }
    // A non-empty server name or IP gives kind 4; with both empty the kind is 3.
    return task.szBkpServer[0] != '\0' || task.szBkpIp[0] != '\0' ? kLunNetworkKind : kLunLocalKind;
}

/* Converts every job of one kind: false when the file's sections cannot be listed in memory or
 * a job failed. */
bool convert_kind(const BackupKind &kind, int number, bool &ended) {
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(kListSize));
    if (sections.get() == nullptr) {
        TLIBC_LOG_ERR("Out of memory");
        // ended is set only here, and makes UpdateBackupCrontabToTask skip the kinds after this
        // one.
        ended = true;
        return false;
    }
    if (TLIBCFileEnumSection(kind.szConf, sections.address()) <= 0) {
        return true;
    }
    bool ok = true;
    for (int i = 0; const char *szJob = TLIBCSzListGet(sections.get(), i); ++i) {
        // Number -1 (the LUN kind) means each job's kind is looked up from its own settings.
        const int jobKind = number >= 0 ? number : lun_kind(szJob);
        // A job whose kind cannot be read or whose name is rejected counts as failed, but the
        // remaining jobs are still converted.
        const std::string command = jobKind < 0 ? "" : job_command(kind, szJob);
        if (command.empty() ||
            ConvertBackupSchedule(command.c_str(), kind.szConf, szJob, jobKind) != 0) {
            ok = false;
        }
    }
    return ok;
}

} // namespace

/* Turns the job's crontab line into a task; "schedule_id" is -1 for a job without one. */
extern "C" int ConvertBackupSchedule(const char *szCommand, const char *szConf, const char *szJob,
                                     int kind) {
    long id = TARN_SCHED_NEW_ID;
    TARNSCHEDULE schedule{};
    // Only a result of 1 carries a schedule; any other result goes straight to writing
    // "schedule_id".
    if (TARNScheduleGet(szCommand, &schedule) == 1) {
        TaskOwner task(TARNSchedTaskAlloc());
        if (!task) {
            TLIBC_LOG_ERR("Failed to new task. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return -1;
        }
        // The ID is read only after the save, from the saved task.
        if (!fill_backup_task(task.get(), szCommand, szJob, kind, schedule) ||
            TARNSchedTaskSave(task.get()) != 0) {
            TLIBC_LOG_ERR("Save task failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return -1;
        }
        if (SchedTaskGetId(&id, task.get()) != 0) {
            TLIBC_LOG_ERR("Get schedule id failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
            return -1;
        }
        // The crontab line is removed only once the task is saved and its ID is known, so any
        // earlier failure leaves the old schedule in place; the removal's result is not checked.
        TARNScheduleRemove(szCommand);
    }
    char szId[32];
    snprintf(szId, sizeof(szId), "%ld", id);
    if (!set_job_value(szConf, szJob, "schedule_id", szId)) {
        return -1;
    }
    // LUN jobs also get "dest_type": "0" for a local destination, "1" for a network one. Its
    // failure does not change the result.
    if (kind == kLunLocalKind || kind == kLunNetworkKind) {
        set_job_value(szConf, szJob, "dest_type", kind == kLunLocalKind ? "0" : "1");
    }
    return 0;
}

extern "C" int UpdateLocalBkpConf(void) {
    return convert_shares_to_folders(kLocalBkpConf) ? 0 : -1;
}

extern "C" int UpdateNetBkpConf(void) {
    return convert_shares_to_folders(kNetBkpConf) ? 0 : -1;
}

extern "C" int UpdateS3BkpConf(void) {
    return convert_shares_to_folders(kS3BkpConf) ? 0 : -1;
}

// Stops at the first file that fails; the files after it are not converted in that call.
extern "C" int UpdateBkpSharesToFolders(void) {
    if (UpdateLocalBkpConf() != 0) {
        TLIBC_LOG_ERR("Failed to UpdateLocalBkpConf");
        return -1;
    }
    if (UpdateNetBkpConf() != 0) {
        TLIBC_LOG_ERR("Failed to UpdateNetBkpConf");
        return -1;
    }
    if (UpdateS3BkpConf() != 0) {
        TLIBC_LOG_ERR("Failed to UpdateS3BkpConf");
        return -1;
    }
    return 0;
}

// Success only when every job was carried over (or had no schedule to carry).
extern "C" int UpdateBackupCrontabToTask(void) {
    bool ok = true;
    bool ended = false;
    const std::pair<const BackupKind *, int> kinds[] = {
        {&kLocal, 0}, {&kNet, 1}, {&kS3, 2}, {&kLun, -1}};
    for (const auto &[kind, number] : kinds) {
        // convert_kind is called before ok is tested, so every kind is converted even after an
        // earlier one failed.
        ok = convert_kind(*kind, number, ended) && ok;
        if (ended) {
            break;
        }
    }
    return ok ? 0 : -1;
}

extern "C" int UpdateBackupSchedSetting(const char *szConf, const char *szProgram,
                                        const char *szFormat) {
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(kListSize));
    if (sections.get() == nullptr) {
        TLIBC_LOG_ERR("Out of memory.");
        return -1;
    }
    if (TLIBCFileEnumSection(szConf, sections.address()) <= 0) {
        return 0;
    }
    // The failure text is empty because this function does not use it.
    const BackupKind kind = {szConf, szProgram, szFormat, ""};
    for (int i = 0; const char *szJob = TLIBCSzListGet(sections.get(), i); ++i) {
        char szId[kCommandMax] = "";
        // Jobs without "schedule_id", or with a value of 0 or less, have no task to refresh.
        if (TLIBCFileGetSectionValue(szConf, szJob, "schedule_id", szId, sizeof(szId)) != 0) {
            continue;
        }
        const long id = strtol(szId, nullptr, 10);
        if (id <= 0) {
            continue;
        }
        TaskOwner task(TARNSchedTaskAlloc());
        // A failed allocation or load abandons the remaining jobs with -1, while a task that
        // cannot be rebuilt or saved is only logged and the result stays 0.
        if (!task) {
            TLIBC_LOG_ERR("Failed to malloc task");
            return -1;
        }
        if (TARNSchedTaskLoad(id, task.get()) != 0) {
            TLIBC_LOG_ERR("Failed to load schedule.");
            return -1;
        }
        const std::string command = job_command(kind, szJob);
        if (command.empty() || SchedTaskSetCmd(task.get(), command.c_str()) != 0 ||
            SchedTaskSetCanRunAppSameTime(task.get(), 1) != 0 ||
            SchedTaskSetCanRunTaskSameTime(task.get(), 1) != 0 ||
            TARNSchedTaskSave(task.get()) != 0) {
            TLIBC_LOG_ERR("Save task failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        }
    }
    return 0;
}

extern "C" int UpdateBackupTaskCmd(void) {
    // Every kind is refreshed even when an earlier one failed; failures are only logged, and the
    // step always reports success.
    for (const BackupKind *kind : {&kLocal, &kNet, &kS3, &kLun}) {
        if (UpdateBackupSchedSetting(kind->szConf, kind->szProgram, kind->szFormat) != 0) {
            TLIBC_LOG_ERR("%s", kind->szFailure);
        }
    }
    return 0;
}
