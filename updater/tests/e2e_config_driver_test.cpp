// Configuration mode seen from outside: which migration steps the real updater runs at each
// boot event for a release being replaced, told by their effects and their log lines.
#include <unistd.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::ConfigAppliance;
using e2e_config::kCurrentVersion;
using e2e_config::kOldVersion;
using e2e_config::migration_messages;
using Messages = std::vector<std::string>;

// Runs the updater's configuration mode on a prepared settings tree for each boot event and checks
// two things: the exact run of migration log lines, and the file changes each group of steps
// leaves. The ConfigMode fixture adds one probe per group: every-update cleanups, service-start
// checks, network-start checks and older versioned steps. Each probe takes whether that group
// should have run. Tests write the old build number into the version file before calling
// run_config with an event and that file. kDriver is the prefix of the driver's own lines as
// migration_messages returns them.
const char *const kDriver = "libconfigupdate ";

// Builds one expected driver line; the space at the end of kDriver separates the prefix from the
// text.
std::string driver(const std::string &text) {
    return std::string(kDriver) + text;
}

// Each probe checks its files in both directions, so passing false also proves the files were left
// untouched.
class ConfigMode : public ConfigAppliance {
  protected:
    // What the build-0 steps of both tables leave behind, when they ran.
    void expect_every_update_cleanups(bool ran) {
        // With ran true both files must be gone and the crontab changed; with ran false all three
        // must be as the fixture wrote them.
        EXPECT_EQ(!root_.exists("/usr/tarn/etc/manutil.conf"), ran);
        EXPECT_EQ(!root_.exists("/usr/tarn/etc/php.ini"), ran);
        // The crontab counts as processed once it differs from the fixture text in any way.
        EXPECT_EQ(root_.read(e2e_config::kCrontab) != e2e_config::kCrontabText, ran);
    }
    // When these checks run, each of the three settings files loses one entry: the protocol cap in
    // smb.conf, the eth9 entry and the deep-sleep key. With ran false all three must still be
    // present.
    void expect_service_start_checks(bool ran) {
        EXPECT_EQ(root_.read(e2e_config::kSmbConf).find("max protocol") == std::string::npos, ran);
        EXPECT_EQ(root_.read(e2e_config::kSmbInfoConf).find("eth9") == std::string::npos, ran);
        EXPECT_EQ(root_.read("/etc/tarninfo.conf").find("sata_deep_sleep_en") == std::string::npos,
                  ran);
    }
    // The network-start checks empty the package status file and set maxlanport to 2 in the info
    // file.
    void expect_network_start_checks(bool ran) {
        EXPECT_EQ(root_.read(e2e_config::kDpkgStatus).empty(), ran);
        EXPECT_EQ(root_.read("/etc/tarninfo.conf").find("maxlanport=\"2\"") != std::string::npos,
                  ran);
    }
    // Effects of three of the older versioned steps: snmpd.conf created, smbpasswd changed and
    // photo.sh removed. This probe only checks that they did not happen.
    void expect_no_versioned_step_ran() {
        EXPECT_FALSE(root_.exists("/usr/tarn/etc/snmpd.conf"));
        EXPECT_EQ(root_.read(e2e_config::kSmbPasswd), e2e_config::kSmbPasswdText);
        EXPECT_TRUE(root_.exists("/usr/local/etc/rc.d/photo.sh"));
    }
};

// From build 3736 with event all, the build-0 steps come first. Each versioned step whose build is
// 3736 or later follows in table order, so 3738 precedes 3736 and 3763 appears twice for its two
// steps; 3716 is older and left out. The boot checks of the other events come last.
TEST_F(ConfigMode, AllEventsForBuild3736RunEveryBuild0StepInTableOrderAndNoOlderStep) {
    write_old_version("3736");
    tarnsim::RunResult r = run_config("all", kOldVersion);
    EXPECT_EQ(r.status, 0);
    // The folder message comes from the 3790 step, yet the run still exits 0, so that message does
    // not fail the mode.
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 3736, smallfixnumber: -1, event: all"),
        "updater_lib_cleanup_steps UpdateUnlinkManUtil, err: 0",
        "updater_lib_cleanup_steps UpdateUnlinkOldPHPConf, err: 0",
        "updater_lib_crontab_step UpdateCrondConf",
        driver("update config for version: 3738"),
        driver("update config for version: 3736"),
        driver("update config for version: 3744"),
        driver("update config for version: 3763"),
        driver("update config for version: 3763"),
        driver("update config for version: 3767"),
        driver("update config for version: 3768"),
        driver("update config for version: 3790"),
        "updater_lib_vpn_steps Fail to open folder (/usr/tarn/etc/tarnvpnclient/openvpn) (No such "
        "file or directory)",
        driver("update config for version: 3792"),
        driver("update config for version: 3798"),
        driver("update config for version: 3816"),
        "updater_lib_boot_checks [MigrateSetConfigureToNo] Success to set 'configured' of "
        "/etc/tarninfo.conf to no",
        "updater_lib_boot_checks [MigrateCheckInfoMaxLanPort] Success !",
        "updater_lib_domain_steps [MigrateCheckDomainConf] Skip removing domain config "
        "(is_support: 0, is_enabled: 0)",
    };
    EXPECT_EQ(migration_messages(r), expected);
    expect_every_update_cleanups(true);
    expect_service_start_checks(true);
    expect_network_start_checks(true);
    // 3736 is later than the builds of these older steps, so none of them ran.
    expect_no_versioned_step_ran();
    // The space-assemble check set configured to no, as its log line says.
    EXPECT_NE(root_.read("/etc/tarninfo.conf").find("configured=\"no\""), std::string::npos);
}

// From 2170 every versioned step from 2170 on runs, still in table order (3199 before 3134). The
// 3738 step is absent; in these tests it shows up only for events all and before_network_start.
// The service-start checks log nothing here, but their effects are checked below.
TEST_F(ConfigMode, ServiceStartForAnOldReleaseRunsItsVersionedStepsInTableOrder) {
    write_old_version("2170");
    tarnsim::RunResult r = run_config("before_service_start", kOldVersion);
    EXPECT_EQ(r.status, 0);
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 2170, smallfixnumber: -1, "
               "event: before_service_start"),
        "updater_lib_cleanup_steps UpdateUnlinkManUtil, err: 0",
        "updater_lib_cleanup_steps UpdateUnlinkOldPHPConf, err: 0",
        "updater_lib_crontab_step UpdateCrondConf",
        driver("update config for version: 2170"),
        driver("update config for version: 2173"),
        driver("update config for version: 2177"),
        driver("update config for version: 2178"),
        driver("update config for version: 2198"),
        driver("update config for version: 2201"),
        driver("update config for version: 2205"),
        driver("update config for version: 2205"),
        driver("update config for version: 2520"),
        "updater_lib_time_steps Failed to get run_ntpdate in /etc/tarninfo.conf.[0x2000 "
        "file_get_key_value.cpp:N]",
        "updater_lib_time_steps updater: UpdateNtpToNtpd, err=0",
        driver("update config for version: 2532"),
        driver("update config for version: 2534"),
        driver("update config for version: 2558"),
        driver("update config for version: 2615"),
        "updater_lib_time_steps Failed to get run_ntpd in /etc/tarninfo.conf. [0x2000 "
        "file_get_key_value.cpp:N]",
        driver("update config for version: 2615"),
        driver("update config for version: 2636"),
        driver("update config for version: 3199"),
        driver("update config for version: 3134"),
        driver("update config for version: 3142"),
        driver("update config for version: 3157"),
        driver("update config for version: 3174"),
        driver("update config for version: 3174"),
        driver("update config for version: 3186"),
        driver("update config for version: 3187"),
        driver("update config for version: 3202"),
        driver("update config for version: 3716"),
        driver("update config for version: 3736"),
        driver("update config for version: 3744"),
        driver("update config for version: 3763"),
        driver("update config for version: 3763"),
        driver("update config for version: 3767"),
        driver("update config for version: 3768"),
        driver("update config for version: 3790"),
        "updater_lib_vpn_steps Fail to open folder (/usr/tarn/etc/tarnvpnclient/openvpn) (No such "
        "file or directory)",
        driver("update config for version: 3792"),
        driver("update config for version: 3798"),
        driver("update config for version: 3816"),
    };
    EXPECT_EQ(migration_messages(r), expected);
    expect_every_update_cleanups(true);
    expect_service_start_checks(true);
    // Network-start checks belong to another event and stay undone.
    expect_network_start_checks(false);
    // Effects that only a run from an old build reaches: snmpd.conf created by the 2532 step,
    // photo.sh removed, an old package config kept as main.cf, and heartbeat enabled in the DDNS
    // settings.
    EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf"), "rocommunity qelv localhost\n");
    EXPECT_FALSE(root_.exists("/usr/local/etc/rc.d/photo.sh"));
    EXPECT_EQ(root_.read("/usr/tarn/etc/packages/VezeZedozi/OldConf/main.cf"), "main.cf");
    EXPECT_NE(root_.read("/etc/ddns.conf").find("\tenable_heartbeat=yes\n"), std::string::npos);
}

// Shows the rule behind the lists above: a step runs when the old build is at most its own build.
// From 2532 the 2532 step writes snmpd.conf; from 2533 it is skipped and the file stays empty.
TEST_F(ConfigMode, AVersionedStepRunsForItsOwnBuildAndNotForTheNext) {
    for (const auto &[build, runs] : {std::pair{"2532", true}, std::pair{"2533", false}}) {
        SCOPED_TRACE(build);
        // The file is reset to empty before each case, so the second case cannot see what the
        // first one wrote.
        root_.write("/usr/tarn/etc/snmpd.conf", "");
        write_old_version(build);
        tarnsim::RunResult r = run_config("before_service_start", kOldVersion);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf").empty(), !runs);
        EXPECT_EQ(
            e2e_config::logged(r, R"(libconfigupdate\.cpp:\d+ update config for version: 2532)"),
            runs);
    }
}

// With the running release as the old one, no versioned or build-0 step runs, only this event's
// boot check. configured stays yes because setting it to no belongs to before_space_assemble.
TEST_F(ConfigMode, NetworkStartWithTheRunningReleaseRunsOnlyItsBootChecks) {
    tarnsim::RunResult r = run_config("before_network_start", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 3820, smallfixnumber: 0, "
               "event: before_network_start"),
        "updater_lib_boot_checks [MigrateCheckInfoMaxLanPort] Success !",
    };
    EXPECT_EQ(migration_messages(r), expected);
    expect_network_start_checks(true);
    expect_every_update_cleanups(false);
    expect_service_start_checks(false);
    EXPECT_NE(root_.read("/etc/tarninfo.conf").find("configured=\"yes\""), std::string::npos);
}

// Running release again: this event runs the configured-to-no check and the domain check, which
// logs that it skips with support and enabling both 0.
TEST_F(ConfigMode, SpaceAssembleRunsTheConfigurationAndDomainChecks) {
    tarnsim::RunResult r = run_config("before_space_assemble", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 3820, smallfixnumber: 0, "
               "event: before_space_assemble"),
        "updater_lib_boot_checks [MigrateSetConfigureToNo] Success to set 'configured' of "
        "/etc/tarninfo.conf to no",
        "updater_lib_domain_steps [MigrateCheckDomainConf] Skip removing domain config "
        "(is_support: 0, is_enabled: 0)",
    };
    EXPECT_EQ(migration_messages(r), expected);
    expect_network_start_checks(false);
    expect_every_update_cleanups(false);
    expect_service_start_checks(false);
}

// An event with no steps still logs the original-info line and exits 0, even from build 2000.
TEST_F(ConfigMode, VexadStartRunsNothingAndSucceeds) {
    write_old_version("2000");
    tarnsim::RunResult r = run_config("before_vexad_start", kOldVersion);
    EXPECT_EQ(r.status, 0);
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 2000, smallfixnumber: -1, "
               "event: before_vexad_start"),
    };
    EXPECT_EQ(migration_messages(r), expected);
    expect_every_update_cleanups(false);
    expect_service_start_checks(false);
    expect_network_start_checks(false);
    expect_no_versioned_step_ran();
}

// One rejected setup: the event argument, the buildnumber line and the single driver line
// expected.
struct BadPreparation {
    std::string event;
    std::string buildLine; // the version file's "buildnumber" line, if any
    std::string message;
};

// Runs the test below once for each BadPreparation in the table.
class ConfigModePreparation : public ConfigMode,
                              public ::testing::WithParamInterface<BadPreparation> {};

// Preparation failures stop the mode before any step: exit 255, exactly one driver line, and every
// probe shows nothing changed.
TEST_P(ConfigModePreparation, FailsWithItsLineChangesNothingAndExits255) {
    const BadPreparation &c = GetParam();
    // Every version file here has a majorversion line, so only the buildnumber line varies between
    // cases.
    root_.write(kOldVersion, "majorversion=\"5\"\n" + c.buildLine);
    tarnsim::RunResult r = run_config(c.event, kOldVersion);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(migration_messages(r), Messages{driver(c.message)});
    expect_every_update_cleanups(false);
    expect_service_start_checks(false);
    expect_network_start_checks(false);
    expect_no_versioned_step_ran();
}

// Event names are matched exactly, so a different case or a trailing space is rejected. A
// buildnumber of 0, a non-numeric one or an empty one is rejected with its text echoed back. A
// file without the line has the version file's path in the message.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigModePreparation,
    ::testing::Values(
        BadPreparation{"All", "buildnumber=\"2000\"\n", "bad parameters: All"},
        BadPreparation{"all ", "buildnumber=\"2000\"\n", "bad parameters: all "},
        BadPreparation{"before_network_start ", "buildnumber=\"2000\"\n",
                       "bad parameters: before_network_start "},
        BadPreparation{"all", "buildnumber=\"0\"\n", "bad original version number: 0, event: all"},
        BadPreparation{"all", "buildnumber=\"abc\"\n",
                       "bad original version number: abc, event: all"},
        BadPreparation{"all", "buildnumber=\"\"\n", "bad original version number: , event: all"},
        BadPreparation{"all", "", "failed to get buildnumber from /var/old/VERSION"}));

TEST_F(ConfigMode, MissingVersionFileFailsPreparation) {
    // Only -c and the event are passed, with no version file path, so the message ends with an
    // empty path.
    tarnsim::RunResult r = root_.run({e2e_config::kUpdater, "-c", "all"}, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(migration_messages(r), Messages{driver("failed to get buildnumber from ")});
    expect_every_update_cleanups(false);
}

// Planting photo.sh.old and removing photo.sh makes the 2201 step fail. The mode logs failed to
// exec 2201, goes on with every later step in table order, and exits 255 at the end.
TEST_F(ConfigMode, AFailingStepInTheMiddleLetsTheLaterStepsRunAndFailsTheMode) {
    root_.write("/usr/local/etc/rc.d/photo.sh.old", "");
    ASSERT_EQ(::unlink(root_.host("/usr/local/etc/rc.d/photo.sh").c_str()), 0);
    write_old_version("2201");
    tarnsim::RunResult r = run_config("all", kOldVersion);
    EXPECT_EQ(r.status, 255);
    // Only driver lines are compared; the steps' own library lines are left out of this check.
    Messages driverLines;
    for (const std::string &line : migration_messages(r)) {
        if (line.starts_with(kDriver)) {
            driverLines.push_back(line);
        }
    }
    const Messages expected = {
        driver("Original info before upgrade, hxmversion: 2201, smallfixnumber: -1, event: all"),
        driver("update config for version: 2201"),
        driver("failed to exec 2201"),
        driver("update config for version: 2205"),
        driver("update config for version: 2205"),
        driver("update config for version: 2520"),
        driver("update config for version: 2532"),
        driver("update config for version: 2534"),
        driver("update config for version: 2558"),
        driver("update config for version: 2615"),
        driver("update config for version: 2615"),
        driver("update config for version: 2636"),
        driver("update config for version: 3199"),
        driver("update config for version: 3134"),
        driver("update config for version: 3142"),
        driver("update config for version: 3157"),
        driver("update config for version: 3174"),
        driver("update config for version: 3174"),
        driver("update config for version: 3186"),
        driver("update config for version: 3187"),
        driver("update config for version: 3202"),
        driver("update config for version: 3716"),
        driver("update config for version: 3738"),
        driver("update config for version: 3736"),
        driver("update config for version: 3744"),
        driver("update config for version: 3763"),
        driver("update config for version: 3763"),
        driver("update config for version: 3767"),
        driver("update config for version: 3768"),
        driver("update config for version: 3790"),
        driver("update config for version: 3792"),
        driver("update config for version: 3798"),
        driver("update config for version: 3816"),
    };
    EXPECT_EQ(driverLines, expected);
    // The 2532 step, which comes after the failure, still did its work.
    EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf"), "rocommunity qelv localhost\n");
    expect_service_start_checks(true);
    expect_network_start_checks(true);
}

// Deleting the default SMB config breaks a step that runs on every update. The failure is reported
// with the build from the version file passed, 3820 here, and the mode exits 255.
TEST_F(ConfigMode, AFailingEveryRunStepIsReportedWithThePreviousBuildNumber) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kDefaultSmbConf).c_str()), 0);
    tarnsim::RunResult r = run_config("before_service_start", kCurrentVersion);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(e2e_config::logged(
        r, R"(libconfigupdate\.cpp:\d+ failed to update config for version: 3820)"));
    // The other file of the step and the later checks are still handled.
    expect_service_start_checks(true);
}

// Fills every settings file with the same junk and runs all events from build 1, so every
// versioned step meets it.
TEST_F(ConfigMode, MalformedSettingsFilesAreSurvivedByEveryStep) {
    std::string junk;
    // 7 and 256 share no factor, so each 256-byte stretch holds every byte value once, zero and
    // newline included.
    for (int i = 0; i < 4096; ++i) {
        junk += static_cast<char>((i * 7) % 256);
    }
    // Then come lines with empty keys, a tab-indented bare key, a key with empty list items, an
    // unclosed section header, and one line of 1 MiB of x.
    junk += "\n[global]\n=\n==\n\tmax protocol\n register nic=,,,\n[Tarnovel\n" +
            std::string(1 << 20, 'x') + ":1:\n";
    for (const char *path :
         {"/etc/tarninfo.conf", "/etc.defaults/tarninfo.conf", e2e_config::kSmbConf,
          e2e_config::kDefaultSmbConf, e2e_config::kSmbInfoConf, e2e_config::kSmbPasswd,
          e2e_config::kCrontab, "/etc/ddns.conf", "/usr/tarn/etc/snmpd.conf"}) {
        root_.write(path, junk);
    }
    write_old_version("1");
    tarnsim::RunResult r = run_config("all", kOldVersion);
    // Steps may fail on such files, but each one reports and the run goes through all of them.
    EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status << r.err;
    // 3186 sits late in the table, so its line shows the run got that far.
    EXPECT_TRUE(
        e2e_config::logged(r, R"(libconfigupdate\.cpp:\d+ update config for version: 3186)"));
    // Any sanitizer report in stderr fails the test, which catches memory errors that leave the
    // exit status unchanged.
    EXPECT_TRUE(r.err.find("Sanitizer") == std::string::npos) << r.err;
}

} // namespace
