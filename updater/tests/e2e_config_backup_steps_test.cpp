// Backup jobs of old releases: folder lists, crontab schedules carried into tasks of the task
// store (read back with the task tool) and task commands refreshed, through the real updater.
#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCrontab;
using e2e_config::kOldVersion;
using e2e_config::logged;

// Local backup jobs: one section per job, named after the job that the crontab command quotes.
const char *const kLocalConf = "/etc/tarnlocalbkp.conf";
const char *const kNetConf = "/etc/tarnnetbkp.conf";
const char *const kLunConf = "/usr/tarn/etc/lunbkp/lunbkptask.conf";
// The task store; while it does not exist, the run has created no task.
const char *const kTaskFile = "/usr/tarn/etc/scheduled_tasks";
// Copied from the build tree into the appliance, so the updater and the tool method below use the
// same binary.
const char *const kTool = "/usr/bin/tarnsched";

// Every test gets the task tool and a crontab with one unrelated line; the conversions must leave
// that line in place.
class BackupSteps : public e2e_config::ConfigAppliance {
  protected:
    void SetUp() override {
        ConfigAppliance::SetUp();
        root_.install(tarnsim::build_dir() / "bin/tarnsched", kTool);
        // This line stays first after a conversion, as the crontab test's expected text shows.
        root_.write(kCrontab, "0 4 * * * root /usr/bin/backup\n");
    }
    // The build number written as the old release decides which steps the run carries out, so each
    // test names the build of the step it spoils.
    tarnsim::RunResult run_for_build(const std::string &buildNumber) {
        write_old_version(buildNumber);
        return run_config("before_service_start", kOldVersion);
    }
    // args is taken by value so the tool's path can be put in front. TZ=UTC fixes the zone in
    // which the tool prints times such as "next run".
    tarnsim::RunResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), kTool);
        return root_.run(args, {.cwd = "", .env = {"TZ=UTC"}});
    }
    // A missing task gives a readable text in the failure message instead of the tool's empty
    // output.
    std::string show(const std::string &id) {
        tarnsim::RunResult r = tool({"show", id});
        return r.status == 0 ? r.out : "(no task " + id + ")";
    }
};

// Worked example: "photo,video" becomes "/photo:/video", with each share name getting a slash and
// the names joined by colons. An empty list stays empty. A section that already has bkp_folders
// keeps it and loses bkp_shares.
TEST_F(BackupSteps, ShareListsBecomeFolderLists) {
    root_.write(kLocalConf, "[Daily]\n\tbkp_shares=\"photo,video\"\n"
                            "[Empty]\n\tbkp_shares=\"\"\n"
                            "[Done]\n\tbkp_folders=\"/a\"\n\tbkp_shares=\"a\"\n");
    tarnsim::RunResult r = run_for_build("2173");
    EXPECT_EQ(r.status, 0);
    // Jobs without a crontab line get no task: "schedule_id" -1.
    EXPECT_EQ(root_.read(kLocalConf),
              "[Daily]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"/photo:/video\"\n"
              "[Empty]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"\"\n"
              "[Done]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"/a\"\n");
    // No job had a crontab line, so no task was written.
    EXPECT_FALSE(root_.exists(kTaskFile));
}

// Broken has neither share key. The conversion stops at that section: First is already converted,
// Later still holds bkp_shares, and the step fails with 255.
TEST_F(BackupSteps, SectionWithoutAnyShareKeyStopsTheConversionThere) {
    const std::string net = "[First]\n\tbkp_shares=\"a\"\n[Broken]\n\tdest=\"x\"\n"
                            "[Later]\n\tbkp_shares=\"b\"\n";
    root_.write(kNetConf, net);
    tarnsim::RunResult r = run_for_build("2173");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_backup_steps\.cpp:\d+ Fail to convert bkp_share to )"
                          R"(bkp_folder in /etc/tarnnetbkp\.conf)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_backup_steps\.cpp:\d+ Failed to UpdateNetBkpConf)"));
    // The file is still written with the sections done before the stop, so the partial result can
    // be checked here.
    const std::string after = root_.read(kNetConf);
    EXPECT_NE(after.find("\tbkp_folders=\"/a\"\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\tbkp_shares=\"b\"\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("bkp_shares=\"a\""), std::string::npos) << after;
}

// Worked example for the crontab: hours "2-20/6" expand to 2,8,14,20, and a "*" weekday expands to
// 0 through 6. The converted lines get task ids 1 and 2 in crontab order and move after the
// unrelated line. Offsite has no line, so it gets -1.
TEST_F(BackupSteps, CrontabSchedulesBecomeTasksFoundAgainThroughTheirIds) {
    root_.write(kLocalConf, "[Daily]\n\tbkp_folders=\"/photo\"\n");
    root_.write(kNetConf, "[Offsite]\n\tbkp_folders=\"/music\"\n");
    // The LUN job starts with an empty dest_type, and a later step of the same run leaves the word
    // network.
    root_.write(kLunConf, "[lun1]\n\tbkp_ip=\"10.0.0.2\"\n\tdest_type=\"\"\n");
    root_.write(kCrontab, "30\t2-20/6\t*\t*\t1,3\troot\t/usr/tarn/bin/tarnlocalbkp -a \"Daily\"\n"
                          "0 4 * * * root /usr/bin/backup\n"
                          "15\t1\t*\t*\t*\troot\t/usr/tarn/bin/tarnlunbkp --eq \"lun1\"\n");
    tarnsim::RunResult r = run_for_build("3187");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kCrontab),
              "0 4 * * * root /usr/bin/backup\n"
              "30\t2,8,14,20\t*\t*\t1,3\troot\t/tmp/tarnschedtask --run id=1\n"
              "15\t1\t*\t*\t0,1,2,3,4,5,6\troot\t/tmp/tarnschedtask --run id=2\n");
    EXPECT_EQ(root_.read(kLocalConf), "[Daily]\n\tschedule_id=\"1\"\n\tbkp_folders=\"/photo\"\n");
    EXPECT_EQ(root_.read(kNetConf), "[Offsite]\n\tschedule_id=\"-1\"\n\tbkp_folders=\"/music\"\n");
    // The digit that the conversion writes becomes a word in the same run, and the section is
    // written again in the entry format of that step.
    EXPECT_EQ(root_.read(kLunConf),
              "[lun1]\n\tschedule_id=2\n\tbkp_ip=10.0.0.2\n\tdest_type=network\n");
    // The week string has one digit per weekday counting from 0, so "0101000" is the crontab's
    // days 1 and 3. The date of the next run is left open, but its minute is the crontab's 30.
    const std::regex daily("id: +1\nname: +Daily\nstate: +enabled\ntype: +weekly\n"
                           "schedule: +02:30 every 6h to 20:59 week 0101000\n"
                           "next run: +\\d{4}-\\d\\d-\\d\\d \\d\\d:30\nowner: +0\n"
                           "command: +/usr/tarn/bin/tarnlocalbkp -a \"Daily\"\n");
    EXPECT_TRUE(std::regex_match(show("1"), daily)) << show("1");
    EXPECT_NE(show("2").find("command:   /usr/tarn/bin/tarnlunbkp --eq \"lun1\"\n"),
              std::string::npos)
        << show("2");
    // The task file is read directly, because these tags are not part of what the tool's show
    // prints.
    const std::string tasks = root_.read(kTaskFile);
    EXPECT_NE(tasks.find("#lunbkp:net_lunbkp#"), std::string::npos);
    EXPECT_NE(tasks.find("#tree:leaf_usbbkp#"), std::string::npos);
}

// The job name holds a shell substitution, so its line is not converted. The crontab keeps that
// line byte for byte, no task store appears, and the step fails.
TEST_F(BackupSteps, JobWithAnUnsafeNameKeepsItsCrontabLine) {
    const std::string line = "0\t3\t*\t*\t*\troot\t/usr/tarn/bin/tarnlocalbkp -a \"a$(reboot)\"\n";
    root_.write(kLocalConf, "[a$(reboot)]\n\tbkp_folders=\"/photo\"\n");
    root_.write(kCrontab, line);
    tarnsim::RunResult r = run_for_build("3187");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(root_.read(kCrontab), line);
    EXPECT_FALSE(root_.exists(kTaskFile));
}

TEST_F(BackupSteps, TaskCommandsAreRefreshedAndAMissingTaskIsLogged) {
    // Task 1 is made beforehand with an old command, so the refresh has a task to rewrite.
    ASSERT_EQ(tool({"create", "--name", "Nightly", "--cmd", "/old/netbkp Nightly", "--at", "01:00"})
                  .status,
              0);
    // Nightly points to task 1, and NoTask has schedule_id 0, which this test expects to cause no
    // failure log.
    root_.write(kNetConf, "[Nightly]\n\tschedule_id=\"1\"\n[NoTask]\n\tschedule_id=\"0\"\n");
    // Gone points to task 7, which does not exist: the run logs the failed load and the
    // local-backup failure but still ends with 0.
    root_.write(kLocalConf, "[Gone]\n\tschedule_id=\"7\"\n");
    tarnsim::RunResult r = run_for_build("3202");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_backup_steps\.cpp:\d+ Failed to load schedule\.)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_backup_steps\.cpp:\d+ UpdateBackupSchedSetting\(\) )"
                          R"(failed, local backup\.)"));
    // The refreshed command is built from the net backup tool and the job's section name.
    EXPECT_NE(show("1").find("command:   /usr/tarn/bin/tarnnetbkp -a \"Nightly\"\n"),
              std::string::npos)
        << show("1");
}

TEST_F(BackupSteps, LunDestinationDigitsBecomeTheKindOfTheirVolume) {
    // data lies on /volume1, stick on /volumeUSB1 and odd on /home; the dest_type "0" sections
    // name one of these shares as the first part of full_path.
    root_.write(e2e_config::kSmbConf, "[global]\n\tworkgroup=WorkGroup\n"
                                      "[data]\n\tpath=/volume1/data\n"
                                      "[stick]\n\tpath=/volumeUSB1/usbshare\n"
                                      "[odd]\n\tpath=/home/odd\n");
    const std::string before = "[net]\n\tdest_type=\"1\"\n"
                               "[internal]\n\tdest_type=\"0\"\n\tfull_path=\"data/lun\"\n"
                               "[usb]\n\tdest_type=0\n\tfull_path=stick/a/b\n"
                               "[gone]\n\tdest_type=\"0\"\n\tfull_path=\"nosuch/lun\"\n"
                               "[noslash]\n\tdest_type=\"0\"\n\tfull_path=\"data\"\n"
                               "[odd]\n\tdest_type=\"0\"\n\tfull_path=\"odd/lun\"\n"
                               "[word]\n\tdest_type=\"internal\"\n"
                               "[nokey]\n\tlunname=\"x\"\n";
    root_.write(kLunConf, before);
    tarnsim::RunResult r = run_for_build("3816");
    EXPECT_EQ(r.status, 0);
    // "1" becomes network, and "0" becomes internal or external by the share's volume. An unknown
    // share is assumed external. Sections with no share name, an unclassifiable volume, a word
    // already, or no key stay quoted and unchanged; rewritten sections lose their quotes.
    EXPECT_EQ(root_.read(kLunConf), "[net]\n\tdest_type=network\n"
                                    "[internal]\n\tdest_type=internal\n\tfull_path=data/lun\n"
                                    "[usb]\n\tdest_type=external\n\tfull_path=stick/a/b\n"
                                    "[gone]\n\tdest_type=external\n\tfull_path=nosuch/lun\n"
                                    "[noslash]\n\tdest_type=\"0\"\n\tfull_path=\"data\"\n"
                                    "[odd]\n\tdest_type=\"0\"\n\tfull_path=\"odd/lun\"\n"
                                    "[word]\n\tdest_type=\"internal\"\n"
                                    "[nokey]\n\tlunname=\"x\"\n");
    const char *const unit = R"(updater_lib_lun_dest_step\.cpp:\d+ )";
    EXPECT_TRUE(logged(r, std::string(unit) + "failed to get share, assume share is external "
                                              R"(device\[0x2200 \S+:\d+\])"));
    EXPECT_TRUE(logged(r, std::string(unit) + "unable to get share name"));
    EXPECT_TRUE(logged(r, std::string(unit) + "illegal value for dest_type"));
    EXPECT_TRUE(logged(r, std::string(unit) + R"(failed to get the dest type of section )"
                                              R"("nokey"\[0x[0-9A-F]{4} \S+:\d+\])"));
    EXPECT_TRUE(logged(r, std::string(unit) + R"(unable to classify the volume of share odd )"
                                              R"(\(/home/odd\))"));
    // After a run that succeeds, the working copy in /tmp is gone; compare the failing case below.
    EXPECT_FALSE(root_.exists("/tmp/lunbkptask.conf"));
}

// With only a comment, the listing finds no job. The step fails before writing, so the file is
// left as it was, and the driver names build 3816.
TEST_F(BackupSteps, LunSettingsWithoutJobsStayAsTheyAreAndTheStepFails) {
    root_.write(kLunConf, "# no jobs\n");
    tarnsim::RunResult r = run_for_build("3816");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(root_.read(kLunConf), "# no jobs\n");
    EXPECT_TRUE(logged(r, R"(updater_lib_lun_dest_step\.cpp:\d+ failed to enum LUN backup )"
                          R"(task\[0x[0-9A-F]{4} \S+:\d+\])"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 3816)"));
    // The copy stays where the step stopped.
    EXPECT_EQ(root_.read("/tmp/lunbkptask.conf"), "# no jobs\n");
}

} // namespace
