// The time zone installed again on every update and the time service settings of old releases,
// through the real updater in configuration mode.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/time.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCurrentVersion;
using e2e_config::kOldVersion;
using e2e_config::logged;

const char *const kNtpConf = "/etc/ntp.conf";

// Reads a file of the host, outside the root, whole and byte for byte, so an installed zone can be
// compared with its source.
std::string host_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* Sets the kernel's time zone offset to zero. The first offset set after boot also shifts the
 * clock when it is not zero; making that first one zero keeps the host's clock where it is
 * whatever zone a test installs, and the host gets its zero offset back afterwards. */
void reset_kernel_zone_offset() {
    // The zeroed struct gives offset zero with no daylight-saving correction. The null first
    // argument leaves the clock's time unset.
    struct timezone utc {};
    settimeofday(nullptr, &utc);
}

class TimeStep : public e2e_config::ConfigAppliance {
  protected:
    // The offset is reset before the base SetUp, so it is already zero when the updater runs.
    void SetUp() override {
        reset_kernel_zone_offset();
        ConfigAppliance::SetUp();
    }
    // Runs after each test, failed ones included, to put the offset back to zero.
    void TearDown() override { reset_kernel_zone_offset(); }
    // Writes the given build as the old release's version, then runs configuration mode at service
    // start with that file.
    tarnsim::RunResult run_for_build(const std::string &build) {
        write_old_version(build);
        return run_config("before_service_start", kOldVersion);
    }
    std::string info() { return root_.read("/etc/tarninfo.conf"); }
    bool info_has(const std::string &line) { return info().find(line) != std::string::npos; }
    // Appends after the whole of kInfo. A key that kInfo already holds keeps its first line ahead
    // of the appended ones.
    void info_with(const std::string &lines) {
        root_.write("/etc/tarninfo.conf", std::string(e2e_config::kInfo) + lines);
    }
    /* The usual settings with the time zone line replaced by the given lines. */
    void info_with_zone(const std::string &lines) {
        std::string text = e2e_config::kInfo;
        const std::string zone = "timezone=\"UTC\"\n";
        // kInfo holds the zone line exactly once. Erasing it and appending an empty string leaves
        // the settings with no timezone key at all.
        text.erase(text.find(zone), zone.size());
        root_.write("/etc/tarninfo.conf", text + lines);
    }
};

// The version file passed is the running release's own, yet the zone is still installed, because
// this happens on every update.
TEST_F(TimeStep, ZoneIsInstalledFromTheZoneDataOnEveryUpdate) {
    root_.add_bind("/usr/share/zoneinfo/Europe/Berlin", "/usr/share/zoneinfo/Timezone/Berlin",
                   true);
    root_.write("/usr/share/zoneinfo/Timezone/tzlist",
                "UTC=\"UTC0\"\nBerlin=\"CET-1CEST,M3.5.0,M10.5.0/3\"\n");
    root_.write("/etc/tarninfo.conf", "timezone=\"Berlin\"\n");
    tarnsim::RunResult r = run_config("before_service_start", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    // The zone file is copied from the host zone data bound into the root, and /etc/TZ gets
    // Berlin's line from tzlist.
    EXPECT_EQ(root_.read("/etc/localtime"), host_file("/usr/share/zoneinfo/Europe/Berlin"));
    EXPECT_EQ(root_.read("/etc/TZ"), "CET-1CEST,M3.5.0,M10.5.0/3\n");
    EXPECT_EQ(root_.read("/etc/sysconfig/clock"), "ZONE=Timezone/Berlin\nUTC=false\nARC=false\n");
    EXPECT_FALSE(root_.exists("/etc/sysconfig/clock.tmp"));
    // The settings file is left exactly as it was written.
    EXPECT_EQ(root_.read("/etc/tarninfo.conf"), "timezone=\"Berlin\"\n");
    // Severity 4 is the syslog warning level.
    EXPECT_TRUE(std::any_of(r.syslog.begin(), r.syslog.end(), [](const auto &record) {
        return record.severity == 4 && record.message == "update zoneinfo: Berlin";
    }));
}

// Kwajalein is rewritten to Fiji in the settings, and the Fiji zone data is what gets installed.
TEST_F(TimeStep, KwajaleinBecomesFiji) {
    root_.add_bind("/usr/share/zoneinfo/Pacific/Fiji", "/usr/share/zoneinfo/Timezone/Fiji", true);
    info_with_zone("timezone=\"Kwajalein\"\n");
    tarnsim::RunResult r = run_config("before_service_start", kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/etc/localtime"), host_file("/usr/share/zoneinfo/Pacific/Fiji"));
    EXPECT_TRUE(info_has("timezone=\"Fiji\"\n"));
    EXPECT_EQ(root_.read("/etc/sysconfig/clock"), "ZONE=Timezone/Fiji\nUTC=false\nARC=false\n");
    // Not in the list of short descriptions: "/etc/TZ" stays as it was (absent).
    EXPECT_FALSE(root_.exists("/etc/TZ"));
    EXPECT_TRUE(logged(r, R"(TARNZoneSet \(\d+\) Failed to get the short zone \[Fiji\] from )"
                          R"(\[/usr/share/zoneinfo/Timezone/tzlist\])"));
}

struct BadZoneCase {
    const char *info; // the zone setting, or none
    const char *message;
};

class TimeZoneBad : public TimeStep, public ::testing::WithParamInterface<BadZoneCase> {};

// Each case must fail the run with status 255 and leave localtime and the clock file as they were.
TEST_P(TimeZoneBad, StepFailsAndChangesNothing) {
    root_.write("/etc/localtime", "old zone\n");
    info_with_zone(GetParam().info);
    tarnsim::RunResult r = run_config("before_service_start", kCurrentVersion);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(root_.read("/etc/localtime"), "old zone\n");
    EXPECT_FALSE(root_.exists("/etc/sysconfig/clock"));
    // The zone setting is left as it was.
    EXPECT_NE(info().find(GetParam().info[0] != '\0' ? GetParam().info : "runsnmpd"),
              std::string::npos);
    // A timezone key exists after the run exactly when the case wrote one.
    EXPECT_EQ(info().find("timezone=") != std::string::npos, GetParam().info[0] != '\0');
    EXPECT_TRUE(logged(r, GetParam().message)) << GetParam().info;
}

// The cases are an unknown zone, a name that climbs out of the zone folder, an empty name that
// leaves only the folder path with its slash, and no zone key at all. The last one fails earlier,
// when the setting is read.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeZoneBad,
    ::testing::Values(
        BadZoneCase{"timezone=\"Atlantis\"\n",
                    R"(TARNZoneSet\(\d+\): stat \[/usr/share/zoneinfo/Timezone/Atlantis\] failed)"},
        BadZoneCase{"timezone=\"../../../../etc/tarninfo.conf\"\n",
                    R"(TARNZoneSet\(\d+\): stat \[.*\] failed)"},
        BadZoneCase{"timezone=\"\"\n",
                    R"(TARNZoneSet\(\d+\): stat \[/usr/share/zoneinfo/Timezone/\] failed)"},
        BadZoneCase{"", R"(updater_lib_time_steps\.cpp:\d+ get timezone failed)"}));

// A 300-character name must be read whole, so the failure comes at setting the zone and not at
// reading the key.
TEST_F(TimeStep, LongZoneNameIsReadIntoALargerBuffer) {
    const std::string name(300, 'Z');
    info_with_zone("timezone=\"" + name + "\"\n");
    tarnsim::RunResult r = run_config("before_service_start", kCurrentVersion);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_time_steps\.cpp:\d+ set timezone failed)"));
    EXPECT_FALSE(logged(r, R"(.*get timezone failed)"));
}

// At build 2520, run_ntpdate="yes" becomes run_ntp_client="yes" with the server switched off, and
// both old keys are removed.
TEST_F(TimeStep, NtpdateSettingEndsAsTheTimeClient) {
    info_with("run_ntpdate=\"yes\"\n");
    tarnsim::RunResult r = run_for_build("2520");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(info_has("run_ntp_client=\"yes\"\n"));
    EXPECT_TRUE(info_has("run_ntp_server=\"no\"\n"));
    EXPECT_FALSE(info_has("run_ntpdate="));
    EXPECT_FALSE(info_has("run_ntpd="));
    EXPECT_TRUE(logged(r, R"(updater_lib_time_steps\.cpp:\d+ updater: UpdateNtpToNtpd, err=0)"));
}

// kInfo holds neither old key, so both missing reads are logged. The server is still switched off,
// and no client key is written.
TEST_F(TimeStep, MissingSourceKeysAreLoggedAndTheServerIsSwitchedOff) {
    tarnsim::RunResult r = run_for_build("2520");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(logged(r, R"(updater_lib_time_steps\.cpp:\d+ Failed to get run_ntpdate in )"
                          R"(/etc/tarninfo\.conf\.\[0x2000 file_get_key_value\.cpp:\d+\])"));
    EXPECT_TRUE(logged(r, R"(updater_lib_time_steps\.cpp:\d+ Failed to get run_ntpd in )"
                          R"(/etc/tarninfo\.conf\. \[0x2000 file_get_key_value\.cpp:\d+\])"));
    EXPECT_TRUE(info_has("run_ntp_server=\"no\"\n"));
    EXPECT_FALSE(info_has("run_ntp_client"));
}

struct NtpConfCase {
    const char *before;
    const char *after;
};

class NtpConf : public TimeStep, public ::testing::WithParamInterface<NtpConfCase> {};

// Build 3199 runs the ntp.conf step, and each case gives the file before and after the run.
TEST_P(NtpConf, KeepsOnePreferredServerLine) {
    root_.write(kNtpConf, GetParam().before);
    EXPECT_EQ(run_for_build("3199").status, 0);
    EXPECT_EQ(root_.read(kNtpConf), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NtpConf,
    ::testing::Values(
        NtpConfCase{"restrict default\nserver 192.0.2.1 prefer\nserver 192.0.2.2\n"
                    "driftfile /var/ntp.drift\nlogfile /var/log/ntp\nfudge 127.127.1.0\n",
                    "restrict default\nserver 192.0.2.1 prefer\n"},
        NtpConfCase{"server a.example\nrestrict x\nserver b.example iburst\n",
                    "restrict x\nserver a.example prefer\n"},
        NtpConfCase{"restrict default\n", "restrict default\nserver 127.127.1.0 prefer\n"},
        NtpConfCase{"# server old.example prefer\nserver b.example\n; prefer c\n",
                    "# server old.example prefer\n; prefer c\nserver b.example prefer\n"},
        NtpConfCase{"", "server 127.127.1.0 prefer\n"}));

// The ntpdate job leaves the crontab, the includefile line leaves ntp.conf, and the included pool
// file itself is deleted.
TEST_F(NtpConf, CrontabLosesTheNtpdateJobAndThePoolGoes) {
    root_.write(e2e_config::kCrontab, "0 1 * * * root /usr/bin/backup\n"
                                      "0 */4 * * * root /usr/sbin/ntpdate pool.example\n");
    root_.write(kNtpConf, "includefile /etc/ntp.conf.pool\nserver a.example\n");
    root_.write("/etc/ntp.conf.pool", "server pool.example\n");
    tarnsim::RunResult r = run_for_build("3199");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(e2e_config::kCrontab), "0 1 * * * root /usr/bin/backup\n");
    EXPECT_EQ(root_.read(kNtpConf), "server a.example prefer\n");
    EXPECT_FALSE(root_.exists("/etc/ntp.conf.pool"));
}

// A run without ntp.conf must not create one. After that, a 200-character server line makes the
// step leave the whole file unchanged, the readable line after it included. The failure is logged,
// but the run still succeeds.
TEST_F(NtpConf, MissingNtpConfIsNotCreatedAndUnreadableServerLinesStay) {
    EXPECT_EQ(run_for_build("3199").status, 0);
    EXPECT_FALSE(root_.exists(kNtpConf));
    const std::string overlong = "server " + std::string(200, 'x') + "\nserver b.example\n";
    root_.write(kNtpConf, overlong);
    tarnsim::RunResult r = run_for_build("3199");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kNtpConf), overlong);
    EXPECT_TRUE(logged(r, R"(updater_lib_time_steps\.cpp:\d+ Failed to get server line in )"
                          R"(/etc/ntp\.conf\.\[0x0100 .*\])"));
}

} // namespace
