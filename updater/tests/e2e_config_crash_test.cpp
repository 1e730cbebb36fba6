// The migration killed at random moments: every settings file, the task file and the crontab
// are each as they were before or as a whole run leaves them (or, for a file that a run writes
// more than once, in one of its whole states in between), never half-written.
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCrontab;
using e2e_config::kOldVersion;

const char *const kTaskFile = "/usr/tarn/etc/scheduled_tasks";
const char *const kSmartList = "/usr/tarn/etc/smarttasks.info";
const char *const kLunConf = "/usr/tarn/etc/lunbkp/lunbkptask.conf";
const char *const kTftpService = "/usr/tarn/etc/services.d/tarn_tftpsys.sc";
const char *const kSmartTaskLine = "0\t3\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n";
const char *const kCrashCrontab = "0 4 * * * root /usr/bin/backup\n"
                                  "0\t3\t*\t*\t*\troot\t/usr/tarn/bin/smartctl -t short /dev/sda\n";

/* The files a run may change, and the settings they start from. */
const std::map<std::string, std::string> kWatched = {
    {"/etc/tarninfo.conf", std::string("runsnmpd=\"no\"\ntimezone=\"UTC\"\nldapbinded=\"yes\"\n") +
                               e2e_config::kWarningThresholds},
    {kCrontab, kCrashCrontab},
    {kSmartList, "sda\tquick\t7f\t3:00\n"},
    {kLunConf, "[lun1]\n\tdest_type=\"1\"\n"},
    {e2e_config::kSmbConf, e2e_config::kSmbConfText},
    {e2e_config::kDefaultSmbConf, e2e_config::kSmbConfText},
    {"/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n"},
    {"/etc/nfs/tarn_nfs_conf", "nfs_enable=yes\n"},
    {kTaskFile, ""},
    {kTftpService, ""},
};

using Files = std::map<std::string, std::optional<std::string>>;

/* A fresh appliance with the watched settings of an old release. */
void install(tarnsim::SimRoot &root) {
    e2e_config::install_config_appliance(root);
    for (const auto &[path, text] : kWatched) {
        if (!text.empty()) {
            root.write(path, text);
        }
    }
    root.write(kOldVersion, "majorversion=\"5\"\nbuildnumber=\"3134\"\n");
}

Files files_of(const tarnsim::SimRoot &root) {
    Files files;
    for (const auto &[path, text] : kWatched) {
        files[path] =
            root.exists(path) ? std::optional<std::string>(root.read(path)) : std::nullopt;
    }
    return files;
}

class MigrationCrash : public ::testing::Test {
  protected:
    void SetUp() override { tarnsim::require_root(); }
};

TEST_F(MigrationCrash, KilledRunsLeaveEveryFileOldOrNew) {
    tarnsim::SimRoot reference;
    install(reference);
    const Files before = files_of(reference);
    ASSERT_EQ(reference.run({e2e_config::kUpdater, "-c", "before_service_start", "-p", kOldVersion})
                  .status,
              0);
    const Files after = files_of(reference);
    for (const auto &[path, text] : after) {
        // The thresholds are rewritten six times, with the same values.
        if (path != "/etc/tarninfo.conf") {
            ASSERT_NE(text, before.at(path)) << path << " is not changed by a whole run";
        }
    }
    // Two files pass through one whole state in between: the crontab gets the task's line
    // before the drive tool's line goes, and the LUN job gets its "schedule_id" (it has no
    // crontab line) before a later step turns its destination digit into a word.
    std::map<std::string, std::set<std::optional<std::string>>> allowed;
    for (const auto &[path, text] : after) {
        allowed[path] = {before.at(path), text};
    }
    allowed[kCrontab].insert(std::string(kCrashCrontab) + kSmartTaskLine);
    allowed[kLunConf].insert("[lun1]\n\tschedule_id=\"-1\"\n\tdest_type=\"1\"\n");

    std::mt19937 random(20261215);
    // The kill falls at a random moment before a limit that follows the machine's speed: it
    // shrinks after a round killed past the run's end and grows after one killed before its
    // start, so that kills keep landing inside runs under any load.
    int limitMicros = 300000;
    int midway = 0;
    for (int round = 0; round < 24 || (midway < 3 && round < 120); ++round) {
        tarnsim::SimRoot root;
        install(root);
        const int delay = std::uniform_int_distribution<int>(0, limitMicros)(random);
        const std::string run = std::string(e2e_config::kUpdater) + " -c before_service_start -p " +
                                kOldVersion + " & usleep " + std::to_string(delay) +
                                "; kill -9 $!; wait";
        root.run({"/bin/sh", "-c", run});
        const Files now = files_of(root);
        bool allOld = true;
        bool allNew = true;
        for (const auto &[path, text] : now) {
            EXPECT_EQ(allowed[path].count(text), 1u)
                << "round " << round << ": " << path << " holds " << text.value_or("(none)");
            allOld = allOld && text == before.at(path);
            allNew = allNew && text == after.at(path);
        }
        midway += allOld || allNew ? 0 : 1;
        if (allNew) {
            limitMicros = std::max(1000, limitMicros * 3 / 4);
        } else if (allOld) {
            limitMicros = limitMicros * 5 / 4;
        }
    }
    // The kills fell in the middle of runs, not only before or after them.
    EXPECT_GT(midway, 0);
}

} // namespace
