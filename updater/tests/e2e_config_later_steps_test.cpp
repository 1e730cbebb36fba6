// The settings changes of the later releases, one by one on small settings trees, through the
// real updater in configuration mode.
#include <sys/stat.h>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kCrontab;
using e2e_config::kOldVersion;
using e2e_config::logged;

// Drives single versioned steps of the later builds. Each test writes a small settings file and
// sets the old build to the step's own build through run_for_build. It then runs configuration
// mode and compares the exact file afterwards; for failures it also checks the logged line and
// exit 255. A step runs only for old builds up to its own, so the chosen build also keeps older
// steps away from the files. run_for_build defaults to before_service_start, info() reads the info
// file, and is_dir uses stat, which follows links.
class LaterStep : public e2e_config::ConfigAppliance {
  protected:
    tarnsim::RunResult run_for_build(const std::string &buildNumber,
                                     const std::string &event = "before_service_start") {
        write_old_version(buildNumber);
        return run_config(event, kOldVersion);
    }
    std::string info() { return root_.read("/etc/tarninfo.conf"); }
    bool is_dir(const std::string &path) {
        struct stat st {};
        return ::stat(root_.host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

/* True when some record at the priority matches the whole pattern. */
bool logged_at(const tarnsim::RunResult &result, int severity, const std::string &pattern) {
    // regex_match needs the whole message to match, so patterns must cover any trailing text, such
    // as the optional newline callers add.
    std::regex re(pattern);
    for (const auto &record : result.syslog) {
        if (record.severity == severity && std::regex_match(record.message, re)) {
            return true;
        }
    }
    return false;
}

// Build 3157 with three sets of info keys. Bound to the directory and joined to a domain: ldap is
// added to shadow and group, and passwd, which has it already, is left. Joined only: winbind goes
// right after files on passwd, shadow and group. ldapbinded no: nothing changes. The hosts line is
// never touched.
TEST_F(LaterStep, NameServiceSwitchAsksTheDirectoryOrTheDomain) {
    const std::string before =
        "passwd: files ldap\nshadow: files\ngroup: files\nhosts: files dns\n";
    struct Case {
        const char *settings;
        std::string after;
    };
    const Case cases[] = {
        {"ldapbinded=\"yes\"\ndomainjoined=\"yes\"\n",
         "passwd: files ldap\nshadow: files ldap\ngroup: files ldap\nhosts: files dns\n"},
        {"domainjoined=\"yes\"\n",
         "passwd: files winbind ldap\nshadow: files winbind\ngroup: files winbind\n"
         "hosts: files dns\n"},
        {"ldapbinded=\"no\"\n", before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        // Each case starts from the fixture's info text plus its own keys and a fresh
        // nsswitch.conf, so cases do not leak into each other.
        root_.write("/etc/tarninfo.conf", std::string(e2e_config::kInfo) + c.settings);
        root_.write("/etc/nsswitch.conf", before);
        tarnsim::RunResult r = run_for_build("3157");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(root_.read("/etc/nsswitch.conf"), c.after);
    }
}

// With ldapbinded yes and no nsswitch.conf, the step fails, logs the file, and does not create it.
TEST_F(LaterStep, NameServiceSwitchMissingFailsTheStep) {
    root_.write("/etc/tarninfo.conf", std::string(e2e_config::kInfo) + "ldapbinded=\"yes\"\n");
    tarnsim::RunResult r = run_for_build("3157");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_nsswitch_step\.cpp:\d+ Failed to set ldap to )"
                          R"(\[/etc/nsswitch\.conf\])"));
    EXPECT_FALSE(root_.exists("/etc/nsswitch.conf"));
}

// The step writes the TFTP service definition. A second run from the same build must leave it byte
// for byte, so the section is not added twice.
TEST_F(LaterStep, FirewallLearnsTheTftpServiceOnce) {
    const char *const definition = "/usr/tarn/etc/services.d/tarn_tftpsys.sc";
    tarnsim::RunResult r = run_for_build("3174");
    EXPECT_EQ(r.status, 0);
    const std::string first = root_.read(definition);
    EXPECT_NE(first.find("[TFTP]\n"), std::string::npos) << first;
    for (const char *line :
         {"\ttitle_key=\"firewall:firewall_service_opt_tftp\"\n",
          "\tdesc_key=\"firewall:firewall_service_desc_tftp\"\n", "\tport_forward=\"yes\"\n",
          "\tprotocol=\"udp\"\n", "\tdst.ports=\"69\"\n", "\tsrc.ports=\"\"\n"}) {
        EXPECT_NE(first.find(line), std::string::npos) << line;
    }
    tarnsim::RunResult again = run_for_build("3174");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(root_.read(definition), first);
}

// Poweroff lines keep their five time fields and tab separators, get the feasibility check as the
// command, and lose any argument such as -f. They move after the other lines, so the backup line
// ends up first.
TEST_F(LaterStep, PoweroffLinesRunTheFeasibilityCheckAtTheSameTimes) {
    root_.write(kCrontab, "30\t2\t*\t*\t*\troot\t/sbin/poweroff\n"
                          "0 3 * * * root /usr/bin/backup\n"
                          "0\t8-20/4\t*\t*\t1,5\troot\t/sbin/poweroff -f\n");
    tarnsim::RunResult r = run_for_build("3174");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kCrontab),
              "0 3 * * * root /usr/bin/backup\n"
              "30\t2\t*\t*\t*\troot\t/usr/tarn/bin/tarn_poweroff_feasible_check\n"
              "0\t8-20/4\t*\t*\t1,5\troot\t/usr/tarn/bin/tarn_poweroff_feasible_check\n");
}

// An empty hour field makes the line unparsable. The step fails, the mode reports failed to exec
// 3174, and the crontab is left exactly as it was.
TEST_F(LaterStep, PoweroffLineThatDoesNotParseFailsTheStepAndStays) {
    root_.write(kCrontab, "1\t\t*\t*\t*\troot\t/sbin/poweroff\n");
    tarnsim::RunResult r = run_for_build("3174");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_cron_job_steps\.cpp:\d+ Failed to get poweroff task)"));
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ failed to exec 3174)"));
    EXPECT_EQ(root_.read(kCrontab), "1\t\t*\t*\t*\troot\t/sbin/poweroff\n");
}

// The autoupdate line keeps its times 15 4 * * 0,6, gets the upgrade tool with --fetch-all as its
// command, and moves to the end.
TEST_F(LaterStep, AutoUpdateLineKeepsItsTimesAndCallsTheUpgradeTool) {
    root_.write(kCrontab, "15\t4\t*\t*\t0,6\troot\t/usr/tarn/bin/autoupdate.php\n"
                          "0 3 * * * root /usr/bin/backup\n");
    tarnsim::RunResult r = run_for_build("3736");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kCrontab),
              "0 3 * * * root /usr/bin/backup\n"
              "15\t4\t*\t*\t0,6\troot\t/usr/tarn/sbin/tarnupgrade --fetch-all\n");
    // The next build has the new line already: a second run leaves it.
    tarnsim::RunResult again = run_for_build("3736");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(root_.read(kCrontab),
              "0 3 * * * root /usr/bin/backup\n"
              "15\t4\t*\t*\t0,6\troot\t/usr/tarn/sbin/tarnupgrade --fetch-all\n");
}

// Runs at before_network_start from 3738; the host name comes out as nas from the fixture's
// network settings.
TEST_F(LaterStep, HostnameFileGetsTheNameOfTheNetworkSettingsBeforeTheNetworkStarts) {
    tarnsim::RunResult r = run_for_build("3738", "before_network_start");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/etc/hostname"), "nas\n");
}

TEST_F(LaterStep, HostnameMissingFailsAndWritesNothing) {
    // Network settings without a HOSTNAME key make the step fail, and /etc/hostname stays absent.
    root_.write("/etc/sysconfig/network", "NETWORKING=yes\n");
    tarnsim::RunResult r = run_for_build("3738", "before_network_start");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_hostname_step\.cpp:\d+ failed to get HOSTNAME from )"
                          R"(/etc/sysconfig/network\[0x2000 file_get_key_value\.cpp:\d+\])"));
    EXPECT_FALSE(root_.exists("/etc/hostname"));
}

// One DDNS settings file before and after build 3744's step.
struct DnsPodCase {
    const char *name;
    std::string before;
    std::string after;
    const char *outcome; // informational line, or null when the step does nothing
};

// An account only under the old section name is renamed and gets a provider line, logging Success.
// With both names present, nothing changes and nothing is logged. An empty section of the new name
// before the old one makes the step log Failed, yet the mode exits 0. Without any account nothing
// happens.
TEST_F(LaterStep, DnsPodAccountsMoveToTheNewProviderName) {
    const std::string tarnovel = "[Tarnovel]\n\thostname=box.example\n";
    const std::string com = "[DNSPod.com]\n\tusername=me\n";
    const DnsPodCase cases[] = {
        {"only the old name", tarnovel + com,
         tarnovel + "[DNSPod.cn]\n\tusername=me\n\tprovider=DNSPod.cn\n", "Success"},
        {"both names", tarnovel + com + "[DNSPod.cn]\n\tusername=other\n",
         tarnovel + com + "[DNSPod.cn]\n\tusername=other\n", nullptr},
        {"an empty section of the new name", tarnovel + "[DNSPod.cn]\n" + com,
         tarnovel + "[DNSPod.cn]\n" + com, "Failed"},
        {"no account", tarnovel, tarnovel, nullptr},
    };
    for (const DnsPodCase &c : cases) {
        SCOPED_TRACE(c.name);
        root_.write("/etc/ddns.conf", c.before);
        tarnsim::RunResult r = run_for_build("3744");
        EXPECT_EQ(r.status, 0);
        // The heartbeat step of older releases does not run for this build.
        EXPECT_EQ(root_.read("/etc/ddns.conf"), c.after);
        // Both outcomes are checked in every case, so a wrong outcome and a missing one both fail;
        // the trailing newline is optional in the match.
        for (const char *outcome : {"Success", "Failed"}) {
            const bool expected = c.outcome != nullptr && std::string(c.outcome) == outcome;
            EXPECT_EQ(logged_at(r, 6,
                                std::string(R"(updater_lib_provider_steps\.cpp:\d+ )"
                                            R"(UpdateDDNSConfDNSPod for DNSPod\.cn )") +
                                    outcome + "\n?"),
                      expected)
                << outcome;
        }
    }
}

// Only a server value spelled exactly like the withdrawn gateway's section resets the SMS
// settings: user and password emptied, sending off, server set to the default, keys in a new
// order. The lower-case spelling keeps its server, but the old gateway's section is still removed.
// Another gateway's settings stay as they are.
TEST_F(LaterStep, WithdrawnSmsGatewayIsReplacedByTheDefaultOne) {
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"Orange in use",
         "[tarnsms]\n\tserver=\"Orange\"\n\tuser=\"me\"\n\tsms_enable=\"yes\"\n[Orange]\n\turl=x\n",
         "[tarnsms]\n\tpasswd=\"\"\n\tsms_enable=\"no\"\n\tserver=\"clickatell\"\n\tuser=\"\"\n"},
        {"lower-case name", "[tarnsms]\n\tserver=\"orange\"\n[Orange]\n\turl=x\n",
         "[tarnsms]\n\tserver=\"orange\"\n"},
        {"another gateway", e2e_config::kSmsConfText, e2e_config::kSmsConfText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        root_.write(e2e_config::kSmsConf, c.before);
        tarnsim::RunResult r = run_for_build("3763");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(root_.read(e2e_config::kSmsConf), c.after);
    }
}

// Without the SMS settings file, the section removal fails and is logged with its error code, and
// no file is created.
TEST_F(LaterStep, SmsSettingsMissingFailTheStep) {
    ASSERT_EQ(::unlink(root_.host(e2e_config::kSmsConf).c_str()), 0);
    tarnsim::RunResult r = run_for_build("3763");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_provider_steps\.cpp:\d+ Failed to remove section )"
                          R"(\[Orange\] from /usr/tarn/etc/tarnsms\.conf\[0x\w+ .*\])"));
    EXPECT_FALSE(root_.exists(e2e_config::kSmsConf));
}

// Each kind takes the next kind's value in the order usb, sdcard, esata, with esata taking usb's.
// Disks 5, 10, 15 become 10, 15, 5, and partitions 1, 2, 3 become 2, 3, 1. Other keys keep their
// place.
TEST_F(LaterStep, WarningThresholdsRotateBetweenTheDiskKinds) {
    root_.write("/etc/tarninfo.conf", "timezone=\"UTC\"\n"
                                      "usb_disk_warning_percent=\"5\"\n"
                                      "sdcard_warning_percent=\"10\"\n"
                                      "esata_disk_warning_percent=\"15\"\n"
                                      "usb_partition_warning_percent=\"1\"\n"
                                      "sdcard_partition_warning_percent=\"2\"\n"
                                      "esata_partition_warning_percent=\"3\"\n");
    tarnsim::RunResult r = run_for_build("3767");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(info(), "timezone=\"UTC\"\n"
                      "usb_disk_warning_percent=\"10\"\n"
                      "sdcard_warning_percent=\"15\"\n"
                      "esata_disk_warning_percent=\"5\"\n"
                      "usb_partition_warning_percent=\"2\"\n"
                      "sdcard_partition_warning_percent=\"3\"\n"
                      "esata_partition_warning_percent=\"1\"\n");
}

// The esata disk key is missing. usb has already taken sdcard's 10, then reading esata fails and
// the step stops. So sdcard and the partition keys keep their values and the run exits 255.
TEST_F(LaterStep, WarningThresholdMissingStopsTheStepAfterTheFirstWrite) {
    root_.write("/etc/tarninfo.conf", "usb_disk_warning_percent=\"5\"\n"
                                      "sdcard_warning_percent=\"10\"\n"
                                      "usb_partition_warning_percent=\"1\"\n");
    tarnsim::RunResult r = run_for_build("3767");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(logged(r, R"(updater_lib_settings_key_steps\.cpp:\d+ Failed to get key )"
                          R"(esata_disk_warning_percent from file /etc/tarninfo\.conf\.)"));
    EXPECT_EQ(info(), "usb_disk_warning_percent=\"10\"\n"
                      "sdcard_warning_percent=\"10\"\n"
                      "usb_partition_warning_percent=\"1\"\n");
}

// With no NFS settings file the step creates none. A file without nfsv4_enable gets
// nfsv4_enable=yes appended; an explicit no stays.
TEST_F(LaterStep, NfsVersion4IsSwitchedOnOnlyWhereNobodyChose) {
    const char *const nfs = "/etc/nfs/tarn_nfs_conf";
    tarnsim::RunResult none = run_for_build("3792");
    EXPECT_EQ(none.status, 0);
    EXPECT_FALSE(root_.exists(nfs));
    for (const auto &[before, after] :
         {std::pair<std::string, std::string>{"nfs_enable=yes\n",
                                              "nfs_enable=yes\nnfsv4_enable=yes\n"},
          {"nfsv4_enable=no\n", "nfsv4_enable=no\n"}}) {
        SCOPED_TRACE(before);
        root_.write(nfs, before);
        tarnsim::RunResult r = run_for_build("3792");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(root_.read(nfs), after);
    }
}

// ovpn_a.conf and client_o1 get the down-root plugin with its ip-down script; the .bak copy and
// client_x are left, so files are picked by name. In client_o1 only the first plugin line is
// replaced.
TEST_F(LaterStep, OpenVpnClientsGetTheDownRootPlugin) {
    const std::string dir = "/usr/tarn/etc/tarnvpnclient/openvpn/";
    const std::string plugin =
        "/lib/openvpn/openvpn-down-root.so /usr/tarn/etc.defaults/tarnvpnclient/scripts/ip-down";
    root_.write(dir + "ovpn_a.conf", "user=me\nplugin=old\n");
    root_.write(dir + "ovpn_a.conf.bak", "plugin=old\n");
    root_.write(dir + "client_o1", "dev tun\nplugin old.so\nplugin other.so\n");
    root_.write(dir + "client_x", "plugin old.so\n");
    tarnsim::RunResult r = run_for_build("3790");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(dir + "ovpn_a.conf"), "user=me\nplugin=" + plugin + "\n");
    EXPECT_EQ(root_.read(dir + "ovpn_a.conf.bak"), "plugin=old\n");
    EXPECT_EQ(root_.read(dir + "client_o1"), "dev tun\nplugin " + plugin + "\nplugin other.so\n");
    EXPECT_EQ(root_.read(dir + "client_x"), "plugin old.so\n");
}

// The program moves to /usr/sbin and the library to /usr/tarn/ipsec/lib. The helper already in the
// new place keeps its content, and both local ipsec folders are gone afterwards.
TEST_F(LaterStep, IpsecProgramsMoveOutOfTheLocalFolders) {
    root_.write("/usr/local/sbin/ipsec", "old program", 0755);
    root_.write("/usr/local/lib/ipsec/libipsec.so", "old library");
    root_.write("/usr/local/libexec/ipsec/pluto", "old helper");
    root_.write("/usr/tarn/ipsec/libexec/pluto", "new helper");
    tarnsim::RunResult r = run_for_build("3768");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read("/usr/sbin/ipsec"), "old program");
    EXPECT_FALSE(root_.exists("/usr/local/sbin/ipsec"));
    EXPECT_EQ(root_.read("/usr/tarn/ipsec/lib/libipsec.so"), "old library");
    EXPECT_FALSE(is_dir("/usr/local/lib/ipsec"));
    EXPECT_EQ(root_.read("/usr/tarn/ipsec/libexec/pluto"), "new helper");
    EXPECT_FALSE(is_dir("/usr/local/libexec/ipsec"));
}

} // namespace
