// A whole migration from the oldest supported release on a realistic settings set, then the
// boot of the release after it, which must change nothing more.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <time.h>

#include "e2e_config_appliance.h"
#include "e2e_config_realistic_settings.h"

namespace {

using e2e_config::kOldVersion;

/* One line of the task tool's listing. */
struct TaskLine {
    // task_lines fills only id, type, name and nextRun, leaving time and week empty on listed
    // lines; the expected table fills id, type, time, week and name and leaves nextRun at its
    // default.
    long id;
    std::string type;
    std::string time; /* "HH:MM" of the schedule; for listed lines the next run */
    std::string week;
    std::string name; /* for listed lines the schedule and the name */
    std::string nextRun = "";
};

// Keeps only lines shaped like "<id> enabled <type> YYYY-MM-DD HH:MM <rest>", so headers and lines
// without "enabled" drop out and an empty listing gives an empty vector.
std::vector<TaskLine> task_lines(const std::string &listing) {
    static const std::regex kLine(R"((\d+) +enabled +(\w+) +(\d{4}-\d\d-\d\d \d\d:\d\d) (.*))");
    std::vector<TaskLine> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, match, kLine)) {
            // The aggregate follows the field order: time and week stay empty, the text after the
            // date-time goes into name and the date-time into nextRun.
            lines.push_back({std::stol(match[1]), match[2], "", "", match[4], match[3]});
        }
    }
    return lines;
}

/* A next run is at the task's time, on a day of its week, within the coming week. */
void expect_next_run(const std::string &nextRun, const std::string &time, const std::string &week) {
    // Zero-initialised so fields that strptime does not set, such as seconds, are 0 when timegm
    // reads them.
    std::tm when{};
    ASSERT_NE(strptime(nextRun.c_str(), "%Y-%m-%d %H:%M", &when), nullptr) << nextRun;
    // From offset 11 on is the "HH:MM" after "YYYY-MM-DD ", compared with the expected schedule
    // time.
    EXPECT_EQ(nextRun.substr(11), time);
    // timegm reads the broken-down time as UTC, matching the TZ=UTC the tool runs with; gmtime_r
    // then fills tm_wday, which is not taken from strptime.
    const time_t at = timegm(&when);
    std::tm normalised{};
    gmtime_r(&at, &normalised);
    // week holds one character per weekday from Sunday at index 0; for "0101010" only Monday,
    // Wednesday and Friday (indices 1, 3, 5) pass, as with task 2's crontab field 1,3,5.
    EXPECT_EQ(week[static_cast<size_t>(normalised.tm_wday)], '1') << nextRun << " " << week;
    const time_t now = ::time(nullptr);
    // The minute of slack allows for time passing between the tool's listing and this check.
    EXPECT_GT(at, now - 60) << nextRun;
    // At most seven days (604800 s) ahead.
    EXPECT_LE(at, now + 7 * 24 * 3600) << nextRun;
}

// Path inside the appliance root where SetUp installs the built tool and from which tool() runs
// it.
const char *const kTool = "/usr/bin/tarnsched";

/* Every regular file of the appliance with its mode and contents. */
using Snapshot = std::map<std::string, std::string>;

// Adds the scheduling tool and the realistic settings to the base appliance, and lets a test
// snapshot every regular file and read the tool's task listing.
class WholeMigration : public e2e_config::ConfigAppliance {
  protected:
    void SetUp() override {
        ConfigAppliance::SetUp();
        // When the base fixture skips the test, nothing is installed.
        if (IsSkipped()) {
            return;
        }
        root_.install(tarnsim::build_dir() / "bin/tarnsched", kTool);
        e2e_config::write_realistic_settings(root_);
    }
    Snapshot snapshot() {
        Snapshot files;
        namespace fs = std::filesystem;
        // Keys are paths relative to the appliance root, so two snapshots compare by the same
        // names.
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root_.root())) {
            // The update log grows with every run by design.
            if (!entry.is_regular_file() || entry.is_symlink() ||
                entry.path() == root_.host("/var/log/tarnupdate.log")) {
                continue;
            }
            struct stat st {};
            ::stat(entry.path().c_str(), &st);
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            // Only permission bits, including setuid, setgid and sticky, are kept; a 0644 file
            // holding "abc" becomes "644\nabc".
            text << std::oct << (st.st_mode & 07777) << "\n" << in.rdbuf();
            files[entry.path().lexically_relative(root_.root()).string()] = text.str();
        }
        return files;
    }
    // On a nonzero status the marker text parses to no task lines, so the size assertion in the
    // test fails and prints it.
    std::string tool(std::vector<std::string> args) {
        args.insert(args.begin(), kTool);
        tarnsim::RunResult r = root_.run(args, {.cwd = "", .env = {"TZ=UTC"}});
        return r.status == 0 ? r.out : "(tool failed)";
    }
};

TEST_F(WholeMigration, FromTheOldestReleaseEveryStepRunsAndASecondRunChangesNothing) {
    // Marks the settings as written by the old release before the migration runs from kOldVersion.
    write_old_version("2170");
    tarnsim::RunResult r = run_config("before_service_start", kOldVersion);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(e2e_config::migration_messages(r));
    EXPECT_EQ(root_.read("/etc/crontab"),
              "0 4 * * * root /usr/bin/backup\n"
              "45\t23\t*\t*\t0,6\troot\t/usr/tarn/bin/tarn_poweroff_feasible_check\n"
              "0\t3\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n"
              "0\t22\t*\t*\t1,3,5\troot\t/tmp/tarnschedtask --run id=2\n"
              "30\t2,8,14,20\t*\t*\t1,3\troot\t/tmp/tarnschedtask --run id=3\n"
              "0\t23\t*\t*\t5\troot\t/tmp/tarnschedtask --run id=4\n"
              "15\t1\t*\t*\t0,1,2,3,4,5,6\troot\t/tmp/tarnschedtask --run id=5\n"
              "10\t4\t*\t*\t2\troot\t/usr/tarn/sbin/tarnupgrade --fetch-all\n");
    EXPECT_EQ(root_.read("/etc/tarnlocalbkp.conf"),
              "[Daily]\n\tschedule_id=\"3\"\n\tbkp_folders=\"/photo:/video\"\n"
              "[Manual]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"/data\"\n");
    EXPECT_EQ(root_.read("/etc/tarnnetbkp.conf"),
              "[Offsite]\n\tschedule_id=\"4\"\n\tbkp_folders=\"/photo\"\n");
    EXPECT_EQ(root_.read("/etc/tarnnetbkps3.conf"),
              "[Cloud]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"\"\n");
    EXPECT_EQ(root_.read("/usr/tarn/etc/lunbkp/lunbkptask.conf"),
              "[lun1]\n\tschedule_id=-1\n\tbkp_ip=10.0.0.2\n\tdest_type=network\n\tfull_path=\n"
              "[lun2]\n\tschedule_id=5\n\tbkp_ip=\n\tdest_type=internal\n\tfull_path=data/luns\n"
              "\tbkp_server=\n");
    // The tasks as the store loads them back, with their next runs.
    const std::vector<TaskLine> tasks = task_lines(tool({"list"}));
    // The week strings use the Sunday-first layout that expect_next_run indexes; for example task
    // 3's "0101000" corresponds to the crontab's day field 1,3.
    const std::vector<TaskLine> expected = {
        {1, "daily", "03:00", "1111111", "Test on disk 1"},
        {2, "weekly", "22:00", "0101010", "Test on disk 2"},
        {3, "weekly", "02:30", "0101000", "Daily"},
        {4, "weekly", "23:00", "0000010", "Offsite"},
        {5, "weekly", "01:15", "1111111", "lun2"},
    };
    ASSERT_EQ(tasks.size(), expected.size()) << tool({"list"});
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].id, expected[i].id);
        EXPECT_EQ(tasks[i].type, expected[i].type) << tasks[i].name;
        // name holds the schedule before the task name, so only its end is compared.
        EXPECT_TRUE(tasks[i].name.ends_with(" " + expected[i].name)) << tasks[i].name;
        expect_next_run(tasks[i].nextRun, expected[i].time, expected[i].week);
    }
    EXPECT_EQ(root_.read("/etc/tarninfo.conf"), "configured=\"yes\"\n"
                                                "maxlanport=\"1\"\n"
                                                "runsnmpd=\"no\"\n"
                                                "timezone=\"UTC\"\n"
                                                "usb_disk_warning_percent=\"10\"\n"
                                                "sdcard_warning_percent=\"15\"\n"
                                                "esata_disk_warning_percent=\"5\"\n"
                                                "usb_partition_warning_percent=\"11\"\n"
                                                "sdcard_partition_warning_percent=\"16\"\n"
                                                "esata_partition_warning_percent=\"6\"\n"
                                                "domainjoined=\"yes\"\n"
                                                "eventpasswd=\"\"\n"
                                                "run_ntp_server=\"no\"\n");
    EXPECT_EQ(root_.read("/etc/ddns.conf"),
              "[Tarnovel]\n\thostname=box.example\n"
              "\tenable_heartbeat=yes\n"
              "[DNSPod.cn]\n\tusername=owner\n\tprovider=DNSPod.cn\n");
    EXPECT_EQ(root_.read(e2e_config::kSmsConf), "[tarnsms]\n\tpasswd=\"\"\n\tsms_enable=\"no\"\n"
                                                "\tserver=\"clickatell\"\n\tuser=\"\"\n");
    EXPECT_EQ(root_.read("/etc/nsswitch.conf"), "passwd: files winbind\nshadow: files winbind\n"
                                                "group: files winbind\nhosts: files dns\n");
    EXPECT_EQ(root_.read("/etc/nfs/tarn_nfs_conf"), "nfs_enable=yes\nnfsv4_enable=yes\n");
    EXPECT_TRUE(root_.exists("/volume1/backup/nas1/photo/2012/.MetaUpdate"));
    EXPECT_FALSE(root_.exists("/usr/tarn/etc/smarttasks.info"));

    const Snapshot migrated = snapshot();
    // The second run boots the current release over the migrated files and must leave them as they
    // are.
    tarnsim::RunResult again = run_config("before_service_start", e2e_config::kCurrentVersion);
    EXPECT_EQ(again.status, 0);
    const Snapshot after = snapshot();
    // Each file after the second run must exist in the first snapshot with the same mode and
    // bytes; with the equal counts checked below, no file can have been added or removed either.
    for (const auto &[path, contents] : after) {
        auto before = migrated.find(path);
        EXPECT_TRUE(before != migrated.end() && before->second == contents) << path;
    }
    EXPECT_EQ(after.size(), migrated.size());
}

} // namespace
