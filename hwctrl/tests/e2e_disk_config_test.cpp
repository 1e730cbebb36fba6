// The disk configuration pass over the appliance's disks (sysfs attribute files and emulated
// drives) with the model's rules.
#include "e2e_support.h"

namespace {

// Compared verbatim with what the emulated drive logs when the write cache rule reaches it.
constexpr const char *kWcacheOffCdb = "8506000082000000000000000040ef00";
// Installed as the stubbed commands: it appends its own path and arguments to /tmp/commands.log,
// so tests see which commands ran, for which disk and in what order.
constexpr const char *kRecorder = "#!/bin/sh\necho \"$0 $*\" >> /tmp/commands.log\n";
// Stands for an action whose command fails: it exits 3 and logs nothing.
constexpr const char *kFailing = "#!/bin/sh\nexit 3\n";

struct Disk {
    std::string name;
    std::string model;
    const char *deepSleepSupport; /* nullptr: no such attribute */
    const char *eunit;            /* nullptr: an internal disk */
};

class DiskConfig : public hwtest::ApplianceTest {
  protected:
    // The base set-up may skip the test, and then nothing is installed. The sgio directory is
    // where emulated drives log their commands.
    void SetUp() override {
        hwtest::ApplianceTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        root_->mkdir("/.sim/sgio");
        root_->write("/usr/tarn/bin/tarn_disk_ctl", kRecorder, 0755);
        root_->write("/usr/tarn/bin/disk_tweak", kRecorder, 0755);
        root_->write("/usr/tarn/bin/disk_fail", kFailing, 0755);
    }
    // Each disk gets a sysfs size and model, the optional deep sleep and expansion unit
    // attributes, and a /dev file from which the emulated drive takes its model.
    void add(const Disk &disk) {
        std::string sys = "/sys/block/" + disk.name;
        root_->write(sys + "/size", "3907029168\n");
        root_->write(sys + "/device/model", disk.model + "  \n");
        if (disk.deepSleepSupport != nullptr) {
            root_->write(sys + "/device/tarn_deep_sleep_support", disk.deepSleepSupport);
        }
        if (disk.eunit != nullptr) {
            root_->write(sys + "/device/tarn_eunit_unique", disk.eunit);
        }
        root_->write("/dev/" + disk.name, "model=" + disk.model + "\n");
    }
    // Replaces the whole rule file on each call, wrapping the elements in vexad and disk_rules.
    void rules(const std::string &elements) {
        root_->write("/usr/tarn/etc.defaults/vexad.xml",
                     "<?xml version=\"1.0\"?>\n<vexad>\n<disk_rules>\n" + elements +
                         "</disk_rules>\n</vexad>\n");
    }
    std::string commands() const {
        return root_->exists("/tmp/commands.log") ? root_->read("/tmp/commands.log") : "";
    }
    std::string drive_log(const std::string &name) const {
        std::string path = "/.sim/sgio/" + name + ".log";
        return root_->exists(path) ? root_->read(path) : "";
    }
    tarnsim::RunResult pass() const { return tool({"diskconfig"}); }
};

const Disk kSda{"sda", "WDC WD20EARS-00MVWB0", "1", nullptr};
const Disk kSdb{"sdb", "ST3000DM001-1CH166", "0", nullptr};
// The only disk in an expansion unit; the eunit attribute of a rule is matched against its id.
const Disk kSdc{"sdc", "WDC WD30EFRX-68EUZN0", "1", "DX513-A1B2C3"};

TEST_F(DiskConfig, AnAllRuleAppliesToEveryDisk) {
    add(kSda);
    add(kSdb);
    rules(R"(<disk_control model="all" action="/usr/tarn/bin/disk_tweak --apm 254"/>)");
    tarnsim::RunResult result = pass();
    // Success prints result=0 error=0x0000. Each matching disk gets the command with its /dev path
    // appended, in disk order.
    EXPECT_EQ(result.out, "result=0 error=0x0000\n");
    EXPECT_EQ(commands(), "/usr/tarn/bin/disk_tweak --apm 254 /dev/sda\n"
                          "/usr/tarn/bin/disk_tweak --apm 254 /dev/sdb\n");
}

TEST_F(DiskConfig, RulesNameDisksByAPartOfTheirModelInAnyCase) {
    add(kSda);
    add(kSdb);
    rules(R"(<disk_control model="st3000" action="/usr/tarn/bin/disk_tweak -B 1"/>)"
          R"(<disk_control model="" action="/usr/tarn/bin/disk_tweak -B 2"/>)"
          R"(<disk_control action="/usr/tarn/bin/disk_tweak -B 3"/>)");
    EXPECT_EQ(pass().status, 0);
    // Models match case-insensitively on part of the text: st3000 finds sdb, while an empty or
    // missing model matches no disk.
    EXPECT_EQ(commands(), "/usr/tarn/bin/disk_tweak -B 1 /dev/sdb\n");
}

TEST_F(DiskConfig, WriteCacheRuleOnlyForDisksThatSupportDeepSleep) {
    add(kSda);
    add(kSdb);
    // Uppercase ALL also means every disk, and the trailing space in the action adds no empty
    // argument.
    rules(R"(<disk_control model="ALL" action="/usr/tarn/bin/tarn_disk_ctl --wcache-off "/>)");
    EXPECT_EQ(pass().status, 0);
    // Only sda, whose deep sleep attribute is 1, gets both the drive command and the stub; sdb,
    // with 0, gets neither.
    EXPECT_EQ(drive_log("sda"), std::string(kWcacheOffCdb) + "\n");
    EXPECT_EQ(drive_log("sdb"), "");
    EXPECT_EQ(commands(), "/usr/tarn/bin/tarn_disk_ctl --wcache-off /dev/sda\n");
}

TEST_F(DiskConfig, ForcedWriteCacheSkipsTheCommandButNotTheDriveSetting) {
    add(kSda);
    // With this marker file the stub is not run, while the drive still receives the command.
    root_->write("/.force_wcache_enable", "");
    rules(R"(<disk_control model="WDC" action="/usr/tarn/bin/tarn_disk_ctl --wcache-off "/>)");
    EXPECT_EQ(pass().status, 0);
    EXPECT_EQ(drive_log("sda"), std::string(kWcacheOffCdb) + "\n");
    EXPECT_EQ(commands(), "");
}

TEST_F(DiskConfig, DeepSleepOffForDisksOfAMatchingExpansionUnit) {
    add(kSda);
    add(kSdc);
    rules(R"(<disk_control model="all" action="EUNIT_DSLEEP_OFF" eunit="dx513"/>)");
    tarnsim::RunResult result = pass();
    EXPECT_EQ(result.status, 0);
    // dx513 matches sdc's DX513-A1B2C3 regardless of case. Only that disk is listed and gets its
    // timer set to 0; the internal sda is left untouched.
    EXPECT_EQ(root_->read("/.block_deep_sleep"), "/dev/sdc=\"yes\"\n");
    EXPECT_EQ(root_->read("/sys/block/sdc/device/tarn_eunit_deep_sleep_timer"), "0\n");
    EXPECT_FALSE(root_->exists("/sys/block/sda/device/tarn_eunit_deep_sleep_timer"));
    EXPECT_TRUE(logged(result, R"(disk_config_all\.cpp:\d+ /dev/sdc apply deep sleep off\n?)"));
}

TEST_F(DiskConfig, APassWithoutBlocksRemovesAnOldBlockList) {
    add(kSda);
    // dx1215 matches no disk here, so a pass with nothing to block deletes the list left from
    // before.
    root_->write("/.block_deep_sleep", "/dev/sdq=\"yes\"\n");
    rules(R"(<disk_control model="all" action="EUNIT_DSLEEP_OFF" eunit="dx1215"/>)");
    EXPECT_EQ(pass().status, 0);
    EXPECT_FALSE(root_->exists("/.block_deep_sleep"));
}

TEST_F(DiskConfig, AFailingCommandIsReportedAndThePassGoesOn) {
    add(kSda);
    add(kSdb);
    rules(R"(<disk_control model="all" action="/usr/tarn/bin/disk_fail"/>)"
          R"(<disk_control model="ST3000" action="/usr/tarn/bin/disk_tweak"/>)");
    // Both disks fail the first rule. The result stays 0 while the error field becomes 0x2A00, and
    // the second rule still runs for sdb.
    EXPECT_EQ(pass().out, "result=0 error=0x2A00\n");
    EXPECT_EQ(commands(), "/usr/tarn/bin/disk_tweak /dev/sdb\n");
}

TEST_F(DiskConfig, ActionWordsReachNoShell) {
    add(kSda);
    rules(R"(<disk_control model="all" action="/usr/tarn/bin/disk_tweak ;touch /tmp/owned"/>)");
    EXPECT_EQ(pass().status, 0);
    // The action is split into words and run directly: the semicolon and the rest reach the stub
    // as arguments, and no file is created.
    EXPECT_EQ(commands(), "/usr/tarn/bin/disk_tweak ;touch /tmp/owned /dev/sda\n");
    EXPECT_FALSE(root_->exists("/tmp/owned"));
}

struct BrokenCase {
    const char *what;
    bool disks;
    const char *rules; /* nullptr: no rule file */
    const char *out;
};

class DiskConfigBroken : public DiskConfig, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(DiskConfigBroken, ReportsTheEnumerationResult) {
    const BrokenCase &c = GetParam();
    if (c.disks) {
        add(kSda);
        add(kSdb);
    }
    if (c.rules != nullptr) {
        rules(c.rules);
    }
    tarnsim::RunResult result = pass();
    // Every broken case exits 1, prints its own result line and runs no command.
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(commands(), "") << c.what;
}

// A missing rule file and an action longer than the tool keeps whole both give result=2, and no
// disks gives result=-1. Cases are named case0, case1 and so on because test names cannot hold the
// spaces in what.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskConfigBroken,
    ::testing::Values(BrokenCase{"no rule file", true, nullptr, "result=2 error=0x2B00\n"},
                      BrokenCase{
                          "an action too long to keep whole", true,
                          "<disk_control model=\"all\" action=\"/usr/tarn/bin/disk_tweak "
                          "0123456789012345678901234567890123456789012345678901234567890123456789"
                          "0123456789012345678901234567890123456789012345678901234567890\"/>",
                          "result=2 error=0x2B00\n"},
                      BrokenCase{"no disks to enumerate", false, "<disk_control model=\"all\"/>",
                                 "result=-1 error=0x9900\n"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace
