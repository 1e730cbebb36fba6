// The settings changes for old releases and the clean-ups of every update, one by one on small
// settings trees, through the real updater in configuration mode.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kOldVersion;
using e2e_config::logged;

// Fixture for single steps on the base appliance settings. Its helpers pick the old build, read
// the settings file, and check the owner, mode and sections of files inside the root.
class UpgradeStep : public e2e_config::ConfigAppliance {
  protected:
    /* Configuration mode at the service start for a release of this build: the step of that
     * build and every later one run. */
    tarnsim::RunResult run_for_build(const std::string &buildNumber) {
        // The versioned steps run from the given build on.
        write_old_version(buildNumber);
        return run_config("before_service_start", kOldVersion);
    }
    std::string info() { return root_.read("/etc/tarninfo.conf"); }
    // Uses EXPECT rather than ASSERT, so a failed stat is reported and a zeroed struct is
    // returned.
    struct stat status_of(const std::string &path) {
        struct stat st {};
        // root_.host gives the host path of a file inside the root, so the plain system calls act
        // on the root's copy.
        EXPECT_EQ(::stat(root_.host(path).c_str(), &st), 0) << path;
        return st;
    }
    /* Gives a file an owner and mode that differ from what a new file would get. */
    void set_owner_and_mode(const std::string &path, uid_t uid, mode_t mode) {
        // The uid also serves as the group, and expect_owner_and_mode checks both against it.
        ASSERT_EQ(::chown(root_.host(path).c_str(), uid, uid), 0);
        ASSERT_EQ(::chmod(root_.host(path).c_str(), mode), 0);
    }
    void expect_owner_and_mode(const std::string &path, uid_t uid, mode_t mode) {
        struct stat st = status_of(path);
        EXPECT_EQ(st.st_uid, uid) << path;
        EXPECT_EQ(st.st_gid, uid) << path;
        // Masking with 07777 drops the file type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
    /* The lines of one section of a sectioned file, header excluded. */
    std::string section(const std::string &path, const std::string &name) {
        std::string text = root_.read(path);
        // Matching the header together with its line end means [music] cannot match [music2].
        size_t start = text.find("[" + name + "]\n");
        if (start == std::string::npos) {
            return "(no section)";
        }
        // Moves to the first line after the header.
        start = text.find('\n', start) + 1;
        // The length runs up to and including the line end before the next header. For the last
        // section, find returns npos, npos + 1 wraps to 0, and 0 - start is a huge count that
        // substr clamps to the end of the text.
        return text.substr(start, text.find("\n[", start) + 1 - start);
    }
};

// php.ini is gone and manutil.conf is a directory. Unlinking a missing file counts as success,
// unlinking a directory fails with EISDIR, and that one failed step makes the run exit with 255.
TEST_F(UpgradeStep, UnlinkStepsSucceedForMissingFilesAndFailForADirectory) {
    ASSERT_EQ(::unlink(root_.host("/usr/tarn/etc/php.ini").c_str()), 0);
    ASSERT_EQ(::unlink(root_.host("/usr/tarn/etc/manutil.conf").c_str()), 0);
    root_.mkdir("/usr/tarn/etc/manutil.conf");
    tarnsim::RunResult r = run_config("before_service_start", e2e_config::kCurrentVersion);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_cleanup_steps\.cpp:\d+ Failed to update )"
                          R"(\[/usr/tarn/etc/manutil\.conf\], errno=Is a directory)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_cleanup_steps\.cpp:\d+ UpdateUnlinkManUtil, err: -1)"));
    EXPECT_TRUE(logged(r, R"(updater_lib_cleanup_steps\.cpp:\d+ UpdateUnlinkOldPHPConf, err: 0)"));
}

TEST_F(UpgradeStep, CrontabLosesTheOldJobsAndKeepsEverythingElseWithItsOwnerAndMode) {
    const std::string crontab = "# periodic jobs\n"
                                "0 1 * * * root /usr/bin/vacuumdb -a\n"
                                "0 2 * * * root /bin/rm -f /var/log/*.html\n"
                                "0 2 * * * root /bin/rm -f /var/log/*.txt\n"
                                "0 3 * * * root /usr/bin/backup\n"
                                "5 3 * * * root /bin/rm -f /var/log/*xhtml";
    root_.write(e2e_config::kCrontab, crontab);
    set_owner_and_mode(e2e_config::kCrontab, 0, 0600);
    tarnsim::RunResult r = run_config("before_service_start", e2e_config::kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    // The star is literal and the dot any character, as grep reads the pattern.
    EXPECT_EQ(root_.read(e2e_config::kCrontab), "# periodic jobs\n"
                                                "0 2 * * * root /bin/rm -f /var/log/*.txt\n"
                                                "0 3 * * * root /usr/bin/backup\n");
    // The rewritten crontab keeps root ownership and mode 0600 rather than a new file's defaults.
    expect_owner_and_mode(e2e_config::kCrontab, 0, 0600);
    EXPECT_TRUE(logged(r, R"(updater_lib_crontab_step\.cpp:\d+ UpdateCrondConf)"));
}

// Without a crontab, the step neither creates one nor logs a failed removal.
TEST_F(UpgradeStep, MissingCrontabIsNotCreated) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kCrontab).c_str()), 0);
    tarnsim::RunResult r = run_config("before_service_start", e2e_config::kCurrentVersion);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(root_.exists(e2e_config::kCrontab));
    EXPECT_FALSE(logged(r, R"(.*Failed to remove.*)"));
}

// Build 2170 moves the intermediate certificate with its content intact and deletes the old copy.
TEST_F(UpgradeStep, IntermediateCertificateMovesToItsNewFolder) {
    root_.write("/usr/tarn/apache/conf/server-ca.crt", "-----BEGIN CERTIFICATE-----\n");
    tarnsim::RunResult r = run_for_build("2170");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/usr/tarn/etc/ssl/ssl.intercrt/server-ca.crt"),
              "-----BEGIN CERTIFICATE-----\n");
    EXPECT_FALSE(root_.exists("/usr/tarn/apache/conf/server-ca.crt"));
}

// A regular file at the folder's path makes mkdir -p fail. The step stops, the runner logs build
// 2170 as failed, and the certificate stays where it was.
TEST_F(UpgradeStep, IntermediateCertificateCopyFailureStopsTheStep) {
    root_.write("/usr/tarn/apache/conf/server-ca.crt", "cert\n");
    root_.write("/usr/tarn/etc/ssl/ssl.intercrt", "a file where the folder belongs\n");
    tarnsim::RunResult r = run_for_build("2170");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_web_steps\.cpp:\d+ /bin/mkdir -p )"
                          R"(/usr/tarn/etc/ssl/ssl\.intercrt failed\.\(errno:\d+/.*\))"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 2170)"));
    EXPECT_TRUE(root_.exists("/usr/tarn/apache/conf/server-ca.crt"));
}

// Only the alt_port site gets RewriteOptions Inherit, right after RewriteEngine. The plain site
// with the same text is left untouched.
TEST_F(UpgradeStep, AlternativePortSitesInheritTheRewriteRules) {
    const std::string site = "<VirtualHost *:8080>\nRewriteEngine on\n</VirtualHost>\n";
    root_.write("/usr/tarn/etc/sites-available/photo.alt_port.conf", site);
    root_.write("/usr/tarn/etc/sites-available/photo.conf", site);
    tarnsim::RunResult r = run_for_build("2177");
    EXPECT_EQ(root_.read("/usr/tarn/etc/sites-available/photo.alt_port.conf"),
              "<VirtualHost *:8080>\nRewriteEngine on\nRewriteOptions Inherit\n</VirtualHost>\n");
    EXPECT_EQ(root_.read("/usr/tarn/etc/sites-available/photo.conf"), site);
    // One of the two folders is missing: find reports it, the step still succeeds.
    EXPECT_TRUE(logged(r, R"(updater_lib_web_steps\.cpp:\d+ Fail to UpdateApacheAltPortConf)"));
    EXPECT_EQ(r.status, 0);
}

// Build 2198 drops lines of the form name:number: with a number below 1024, allowing leading
// blanks and leading zeros. guest with 1023 goes, admin with 1024 stays, and ftp with 021 goes.
TEST_F(UpgradeStep, SmbPasswdLosesSystemAccountsOnlyAndKeepsOwnerAndMode) {
    using namespace std::string_literals;
    const std::string head = "# smbpasswd\n"
                             "\n"
                             "admin:1024:AAAA:BBBB:[U ]:LCT-0:\n";
    const std::string systemAccounts = "guest:1023:AAAA:BBBB:[U ]:LCT-0:\n"
                                       "root:0:AAAA:\n"
                                       "  daemon:2:AAAA:\n"
                                       "\tftp:021:AAAA:\n";
    // Not "<name>:<number>:" with a number below 1024, so they stay (one with a NUL byte, the
    // last one without its line end).
    const std::string tail = "big:4294967295:AAAA:\n"
                             "huge:99999999999999999999999:AAAA:\n"
                             "  \t# indented comment 5:\n"
                             "noid:AAAA\n"
                             "word:abc:AAAA:\n"
                             "signed:+5:AAAA:\n"
                             "empty::AAAA:\n"
                             "nocolon\n"
                             "bin\0ary:2:AAAA:\n"s
                             "open:12";
    // The s suffix on the tail literal makes the whole concatenated text one std::string of full
    // length, so the NUL byte and the text after it reach the file.
    root_.write(e2e_config::kSmbPasswd, head + systemAccounts + tail);
    // Owner 1000 and mode 0640 must survive the rewrite.
    set_owner_and_mode(e2e_config::kSmbPasswd, 1000, 0640);
    tarnsim::RunResult r = run_for_build("2198");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(e2e_config::kSmbPasswd), head + tail);
    expect_owner_and_mode(e2e_config::kSmbPasswd, 1000, 0640);
}

// Without the password file, the step fails and does not create one.
TEST_F(UpgradeStep, MissingSmbPasswdFailsTheStep) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kSmbPasswd).c_str()), 0);
    tarnsim::RunResult r = run_for_build("2198");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 2198)"));
    EXPECT_FALSE(root_.exists(e2e_config::kSmbPasswd));
}

// photo.sh goes because /var/packages/photo exists. mail.sh has no package folder, so it stays.
TEST_F(UpgradeStep, PackageStartScriptsGoOnlyForInstalledPackages) {
    root_.write("/usr/local/etc/rc.d/mail.sh", "#!/bin/sh\n", 0755);
    tarnsim::RunResult r = run_for_build("2201");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(root_.exists("/usr/local/etc/rc.d/photo.sh"));
    EXPECT_TRUE(root_.exists("/usr/local/etc/rc.d/mail.sh"));
}

struct SnmpCase {
    std::string settings; // extra lines of the appliance settings
    std::string expected; // snmpd.conf after, which held "rwcommunity private\n"
    bool warned;          // about an unusable community setting
};

class SnmpCommunity : public UpgradeStep, public ::testing::WithParamInterface<SnmpCase> {};

// With runsnmpd="no", the old community line is replaced rather than kept, and the file keeps root
// ownership and mode 0600.
TEST_P(SnmpCommunity, AddsTheLocalCommunity) {
    const SnmpCase &c = GetParam();
    root_.write("/etc/tarninfo.conf", std::string(e2e_config::kInfo) + c.settings);
    root_.write("/usr/tarn/etc/snmpd.conf", "rwcommunity private\n");
    set_owner_and_mode("/usr/tarn/etc/snmpd.conf", 0, 0600);
    tarnsim::RunResult r = run_for_build("2532");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf"), c.expected);
    expect_owner_and_mode("/usr/tarn/etc/snmpd.conf", 0, 0600);
    EXPECT_EQ(logged(r, R"(updater_lib_service_steps\.cpp:\d+ invalid snmp_local_community in )"
                        R"(/etc/tarninfo\.conf, using the default)"),
              c.warned);
}

// With no setting or with a valid lower-case name, the community is used without a warning. A name
// with a space, with an upper-case letter, or of two words is refused, logged, and replaced by the
// default.
INSTANTIATE_TEST_SUITE_P(
    Table, SnmpCommunity,
    ::testing::Values(
        // runsnmpd="no" comes first in the settings: the later line does not count.
        SnmpCase{"", "rocommunity qelv localhost\n", false},
        SnmpCase{"snmp_local_community=\"wxyz\"\n", "rocommunity wxyz localhost\n", false},
        SnmpCase{"snmp_local_community=\"ab cd\"\n", "rocommunity qelv localhost\n", true},
        SnmpCase{"snmp_local_community=\"Abcd\"\n", "rocommunity qelv localhost\n", true},
        SnmpCase{"snmp_local_community=\"public rw\"\n", "rocommunity qelv localhost\n", true}));

// With the agent enabled, the existing line is kept and the local community is appended after a
// blank line.
TEST_F(UpgradeStep, SnmpCommunityIsAppendedWhenTheAgentIsEnabled) {
    root_.write("/etc/tarninfo.conf", std::string("runsnmpd=\"yes\"\ntimezone=\"UTC\"\n") +
                                          e2e_config::kWarningThresholds);
    root_.write("/usr/tarn/etc/snmpd.conf", "rwcommunity private\n");
    EXPECT_EQ(run_for_build("2532").status, 0);
    EXPECT_EQ(root_.read("/usr/tarn/etc/snmpd.conf"),
              "rwcommunity private\n\nrocommunity qelv localhost\n");
}

// music has status 0x1 and photo has no status. homes has neither a path nor a status, and its
// lines must not change.
const char *const kShares = "[global]\n"
                            "\tworkgroup=WorkGroup\n"
                            "[music]\n"
                            "\tpath=/volume1/music\n"
                            "\tstatus=0x1\n"
                            "[photo]\n"
                            "\tpath=/volume1/photo\n"
                            "[homes]\n"
                            "\tbrowseable=no\n";

// Build 2534 with the switch on turns music's 0x1 into 0x101 and sets photo's status to 0x100.
// homes is left alone. The switch key is replaced by enable_homeshare_recyclebin="yes" at the end
// of the settings, followed by run_ntp_server="no".
TEST_F(UpgradeStep, RecycleBinSwitchBecomesTheFlagOfEveryFolder) {
    root_.write(e2e_config::kSmbConf, kShares);
    root_.write(
        "/etc/tarninfo.conf",
        std::string("cifs_recycle_bin_enabled=\"yes\"\nrunsnmpd=\"no\"\ntimezone=\"UTC\"\n") +
            e2e_config::kWarningThresholds);
    tarnsim::RunResult r = run_for_build("2534");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(section(e2e_config::kSmbConf, "music").find("\tstatus=0x101\n"), std::string::npos);
    EXPECT_NE(section(e2e_config::kSmbConf, "photo").find("\tstatus=0x100\n"), std::string::npos);
    EXPECT_EQ(section(e2e_config::kSmbConf, "homes"), "\tbrowseable=no\n");
    EXPECT_EQ(info(), std::string("runsnmpd=\"no\"\ntimezone=\"UTC\"\n") +
                          e2e_config::kWarningThresholds +
                          "enable_homeshare_recyclebin=\"yes\"\nrun_ntp_server=\"no\"\n");
}

// With the switch off, only the key is removed. No folder gets the flag, and no home-share key is
// added.
TEST_F(UpgradeStep, RecycleBinSwitchOffIsOnlyRemoved) {
    root_.write(e2e_config::kSmbConf, kShares);
    root_.write(
        "/etc/tarninfo.conf",
        std::string("cifs_recycle_bin_enabled=\"no\"\nrunsnmpd=\"no\"\ntimezone=\"UTC\"\n") +
            e2e_config::kWarningThresholds);
    tarnsim::RunResult r = run_for_build("2534");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(section(e2e_config::kSmbConf, "photo"), "\tpath=/volume1/photo\n");
    EXPECT_EQ(info(), std::string("runsnmpd=\"no\"\ntimezone=\"UTC\"\n") +
                          e2e_config::kWarningThresholds + "run_ntp_server=\"no\"\n");
}

// With smb.conf missing, the step fails with status 255, and the switch stays in the settings so a
// later run can still use it.
TEST_F(UpgradeStep, RecycleBinFailureKeepsTheSwitch) {
    root_.write(
        "/etc/tarninfo.conf",
        std::string("cifs_recycle_bin_enabled=\"yes\"\nrunsnmpd=\"no\"\ntimezone=\"UTC\"\n") +
            e2e_config::kWarningThresholds);
    ASSERT_EQ(::unlink(root_.host(e2e_config::kSmbConf).c_str()), 0);
    tarnsim::RunResult r = run_for_build("2534");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_smb_steps\.cpp:\d+ Upgrade recycle bin conf failed\. )"
                          R"(\[0x[0-9A-F]{4} \S+\.cpp:\d+\])"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 2534)"));
    EXPECT_NE(info().find("cifs_recycle_bin_enabled=\"yes\"\n"), std::string::npos);
}

struct DomainDnsCase {
    std::string server;
    bool applied;
};

class DomainDns : public UpgradeStep, public ::testing::WithParamInterface<DomainDnsCase> {};

// The domain_dns key goes whether or not its value is used. Only an accepted address is written to
// resolv.conf.static and sets dnsmode to static.
TEST_P(DomainDns, BecomesTheStaticNameServerAndTheKeyGoes) {
    const DomainDnsCase &c = GetParam();
    root_.write("/etc/tarninfo.conf", "domain_dns=\"" + c.server +
                                          "\"\nrunsnmpd=\"no\"\ntimezone=\"UTC\"\n" +
                                          e2e_config::kWarningThresholds);
    tarnsim::RunResult r = run_for_build("2615");
    EXPECT_EQ(r.status, c.applied ? 0 : 255);
    EXPECT_EQ(info().find("domain_dns"), std::string::npos);
    if (c.applied) {
        EXPECT_EQ(root_.read("/etc/resolv.conf.static"), "nameserver\t" + c.server + "\n");
        EXPECT_NE(info().find("dnsmode=\"static\""), std::string::npos);
    } else {
        EXPECT_FALSE(root_.exists("/etc/resolv.conf.static"));
        EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 2615)"));
    }
}

// An IPv4 address and a full-length IPv6 address are accepted. A host name, a value with a
// semicolon and a 60-digit string are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DomainDns,
    ::testing::Values(DomainDnsCase{"192.168.1.53", true},
                      DomainDnsCase{"2001:0db8:0000:0000:0000:ff00:0042:8329", true},
                      DomainDnsCase{"dns.example", false}, DomainDnsCase{"10.0.0.1; reboot", false},
                      DomainDnsCase{std::string(60, '1'), false}));

// At build 2636, a file without the maker's section is left byte for byte. Once that section is
// present, only it gains enable_heartbeat=yes, and the other section is unchanged.
TEST_F(UpgradeStep, DdnsHeartbeatIsTurnedOnOnlyForTheMakersProvider) {
    const std::string other = "[Other]\n\thostname=box.example\n";
    root_.write("/etc/ddns.conf", other);
    EXPECT_EQ(run_for_build("2636").status, 0);
    EXPECT_EQ(root_.read("/etc/ddns.conf"), other);

    root_.write("/etc/ddns.conf", other + "[Tarnovel]\n\thostname=nas.example\n");
    EXPECT_EQ(run_for_build("2636").status, 0);
    std::string ddns = root_.read("/etc/ddns.conf");
    EXPECT_EQ(section("/etc/ddns.conf", "Other"), "\thostname=box.example\n");
    std::string maker = section("/etc/ddns.conf", "Tarnovel");
    EXPECT_NE(maker.find("\tenable_heartbeat=yes\n"), std::string::npos) << ddns;
    EXPECT_NE(maker.find("\thostname=nas.example\n"), std::string::npos) << ddns;
}

// With master.cf removed, the other mail files are still copied to OldConf with their text. The
// missing file is only logged, so the run succeeds.
TEST_F(UpgradeStep, MailServerSettingsAreCopiedAndMissingOnesOnlyLogged) {
    ASSERT_EQ(::unlink(root_.host("/usr/tarn/Kestrelmail/etc/master.cf").c_str()), 0);
    tarnsim::RunResult r = run_for_build("2558");
    EXPECT_EQ(r.status, 0);
    const std::string old = "/usr/tarn/etc/packages/VezeZedozi/OldConf/";
    EXPECT_EQ(root_.read(old + "aliases"), "aliases");
    EXPECT_EQ(root_.read(old + "dovecot.conf"), "dovecot.conf");
    EXPECT_FALSE(root_.exists(old + "master.cf"));
    EXPECT_TRUE(logged(r, R"(updater_lib_service_steps\.cpp:\d+ backup master\.cf failed\.)"));
    EXPECT_FALSE(logged(r, R"(updater_lib_service_steps\.cpp:\d+ backup main\.cf failed\.)"));
}

} // namespace
