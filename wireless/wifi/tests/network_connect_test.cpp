// Joining and leaving networks through the stand-in supplicant and radio tools.
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_client_fixture.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tarnwireless_test::kRadioStateDir;
using tarnwireless_test::ReadFile;
using tarnwireless_test::StandInCalls;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// Paths the connect code writes: the supplicant configuration, the current-connection record and
// the in-progress marker. The tests check that each is created, kept or removed.
constexpr const char *kSupplicantConf = "/usr/tarn/etc/wpa_supplicant.conf";
constexpr const char *kCurrent = "/var/tmp/.wireless_current_connection";
constexpr const char *kMarker = "/var/tmp/.wireless_connecting";
// Written here in upper case while the scan table uses lower case. The supplicant file and the
// connection record are expected to carry this upper-case form.
constexpr const char *kHomeBssid = "00:1A:2B:3C:4D:5E";

// A network matching the "Home" row of the scan table, with the key written as "correct horse".
// Protocol 10, auth 5 and encrypt 8 reappear in that order in the current-connection record, and
// the address "DHCP" is passed along as given.
TARN_WIRELESS_CONF HomeNetwork() {
    TARN_WIRELESS_CONF conf{};
    std::strcpy(conf.network.szEssid, "Home");
    TARNWirelessBssidParse(kHomeBssid, conf.network.bssid);
    conf.network.opmode = 2;
    conf.network.protocol = 10;
    conf.network.auth = 5;
    conf.network.encrypt = 8;
    std::strcpy(conf.szKey, "correct horse");
    std::strcpy(conf.szAddress, "DHCP");
    return conf;
}

// Uses lstat, so for a link it reports the link itself, not its target. The mask keeps the
// permission bits together with the setuid, setgid and sticky bits.
mode_t ModeOf(const char *path) {
    struct stat info {};
    EXPECT_EQ(lstat(path, &info), 0) << path;
    return info.st_mode & 07777;
}

class NetworkConnect : public ::testing::Test {
  protected:
    // Skips the whole fixture outside the emulated appliance, then resets the radio and marks
    // wireless as supported. It writes a two-network scan table and seeds resolv.conf with a known
    // nameserver, removing any backup. The disconnect tests can then check that the backup made at
    // connect is what gets restored.
    void SetUp() override {
        if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        ASSERT_TRUE(tarnwireless_test::ResetRadio());
        WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"yes\"\n");
        WriteFile(std::string(kRadioStateDir) + "/wlan0.scan",
                  tarnwireless_test::ScanTable("Home|00:1a:2b:3c:4d:5e|11b/g/n|WPA2PSK/AES\n"
                                               "Cafe|00:11:22:33:44:55|11b/g|NONE\n"));
        WriteFile("/etc/resolv.conf", "nameserver 192.0.2.53\n");
        std::filesystem::remove("/etc/resolv.conf.wireless.bak");
        TakeSyslog();
    }

    // Stops a supplicant the test left running, found through its pid file, so the next test does
    // not start with one already up.
    void TearDown() override {
        std::string ignored;
        if (std::filesystem::exists("/var/run/wpa_supplicant.pid")) {
            tarnsim::RunProgram({"/usr/sbin/wpa_cli", "terminate"}, &ignored);
        }
    }
};

TEST_F(NetworkConnect, JoinsAWpa2NetworkThroughTheSupplicant) {
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0) << TakeSyslog();
    EXPECT_EQ(ReadFile(kSupplicantConf),
              "ctrl_interface=/var/run/wpa_supplicant\nnetwork={\n\tssid=\"Home\"\n"
              "\tbssid=00:1A:2B:3C:4D:5E\n\tscan_ssid=1\n\tkey_mgmt=WPA-PSK\n\tpairwise=CCMP\n"
              "\tpsk=\"correct horse\"\n}\n");
    // The file holds the passphrase in its psk line, and the test expects it readable by its owner
    // only.
    EXPECT_EQ(ModeOf(kSupplicantConf), 0600u);
    // The record holds the essid, protocol, auth, encrypt and bssid, one per line, matching the
    // fields set in HomeNetwork.
    EXPECT_EQ(ReadFile(kCurrent), "Home\n10\n5\n8\n00:1A:2B:3C:4D:5E\n");
    // A successful join removes the marker it made.
    EXPECT_FALSE(std::filesystem::exists(kMarker));
    // Before the join, the resolver file is copied to the backup with its content unchanged.
    EXPECT_EQ(ReadFile("/etc/resolv.conf.wireless.bak"), "nameserver 192.0.2.53\n");
    EXPECT_NE(StandInCalls().find("wpa_supplicant -Dwext -i wlan0 -c "
                                  "/usr/tarn/etc/wpa_supplicant.conf -B -P "
                                  "/var/run/wpa_supplicant.pid\n"),
              std::string::npos)
        << StandInCalls();

    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.status, 5);
    EXPECT_STREQ(status.network.szEssid, "Home");
    EXPECT_EQ(status.network.quality, 50);
}

// The media service is restarted only when runmediaservice is "yes" and network_mediaservice names
// wlan0. A missing runmediaservice counts as not running. Each pass clears the call log, so the
// check sees only that join's calls.
TEST_F(NetworkConnect, TheMediaServiceFollowsOnlyWhenItServesTheWirelessNetwork) {
    struct {
        const char *settings;
        bool restarted;
    } const cases[] = {
        {"runmediaservice=\"yes\"\nnetwork_mediaservice=\"wlan0\"\n", true},
        {"runmediaservice=\"yes\"\nnetwork_mediaservice=\"eth0\"\n", false},
        {"runmediaservice=\"no\"\nnetwork_mediaservice=\"wlan0\"\n", false},
        {"network_mediaservice=\"wlan0\"\n", false},
    };
    for (const auto &c : cases) {
        WriteFile("/etc/tarninfo.conf", c.settings);
        WriteFile(std::string(kRadioStateDir) + "/calls", "");
        const TARN_WIRELESS_CONF conf = HomeNetwork();
        ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
        EXPECT_EQ(StandInCalls().find("rc.mediaservice restart\n") != std::string::npos,
                  c.restarted)
            << c.settings;
    }
    // Removed so later tests run without these settings.
    std::filesystem::remove("/etc/tarninfo.conf");
}

// The second join must end the first supplicant through wpa_cli, start a new one with a different
// pid, and leave the radio on the essid "Cafe".
TEST_F(NetworkConnect, ASecondJoinEndsTheRunningSupplicantFirst) {
    TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    const std::string firstPid = ReadFile("/var/run/wpa_supplicant.pid");
    conf = HomeNetwork();
    std::strcpy(conf.network.szEssid, "Cafe");
    conf.network.auth = 1;
    conf.network.encrypt = 1;
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    EXPECT_NE(StandInCalls().find("wpa_cli terminate"), std::string::npos);
    EXPECT_NE(ReadFile("/var/run/wpa_supplicant.pid"), firstPid);
    EXPECT_EQ(ReadFile(std::string(kRadioStateDir) + "/wlan0.essid"), "Cafe");
}

// When the adapter's product has unblock=no, connect still returns 0 but writes no file and runs
// no tool.
TEST_F(NetworkConnect, ABlockedAdapterDoesNothing) {
    WriteFile("/tmp/wireless.info", "PRODUCT=\"AcmeStick\"\n");
    WriteFile("/usr/tarn/etc/wireless_ap.conf", "[AcmeStick]\n\tunblock=no\n");
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    EXPECT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    EXPECT_FALSE(std::filesystem::exists(kSupplicantConf));
    EXPECT_FALSE(std::filesystem::exists(kCurrent));
    EXPECT_EQ(StandInCalls(), "");
}

// A marker that already exists means another join is under way. Connect returns -1, writes no
// supplicant file, and leaves the marker in place.
TEST_F(NetworkConnect, AnotherConnectionKeepsItsMarker) {
    WriteFile(kMarker, "1\n");
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    EXPECT_EQ(TARNWirelessNetworkConnect(&conf), -1);
    EXPECT_TRUE(std::filesystem::exists(kMarker)) << "only its creator removes the marker";
    EXPECT_FALSE(std::filesystem::exists(kSupplicantConf));
    EXPECT_NE(SyslogWith("Another connection construction is going").find("Another"),
              std::string::npos);
}

// A marker that is a symbolic link makes connect fail, and the file it points to keeps its
// content.
TEST_F(NetworkConnect, AMarkerLinkIsNeverFollowed) {
    WriteFile("/tmp/victim", "keep\n");
    std::filesystem::create_symlink("/tmp/victim", kMarker);
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    EXPECT_EQ(TARNWirelessNetworkConnect(&conf), -1);
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep\n");
    std::filesystem::remove(kMarker);
}

// A current-connection record that is a link does not stop the join. The link is replaced by a
// regular file and its target is left as it was.
TEST_F(NetworkConnect, ACurrentConnectionLinkIsReplacedNotFollowed) {
    WriteFile("/tmp/victim", "keep\n");
    std::filesystem::create_symlink("/tmp/victim", kCurrent);
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep\n");
    EXPECT_FALSE(std::filesystem::is_symlink(kCurrent));
}

// Rows: a 5-character key, a key with a line feed, a key ending in a carriage return under auth 7,
// and auth 0. Each must fail before the supplicant file is rewritten or the supplicant started.
TEST_F(NetworkConnect, BadKeysLeaveTheRunningNetworkAlone) {
    WriteFile(kSupplicantConf, "previous\n");
    struct {
        int auth;
        const char *key;
    } const cases[] = {{5, "short"}, {5, "line\nbreak"}, {7, "cr\r"}, {0, "whatever-key"}};
    for (const auto &c : cases) {
        TARN_WIRELESS_CONF conf = HomeNetwork();
        conf.network.auth = c.auth;
        std::strcpy(conf.szKey, c.key);
        EXPECT_EQ(TARNWirelessNetworkConnect(&conf), -1) << c.key;
        EXPECT_EQ(ReadFile(kSupplicantConf), "previous\n") << c.key;
    }
    EXPECT_EQ(StandInCalls().find("wpa_supplicant"), std::string::npos) << StandInCalls();
    EXPECT_NE(SyslogWith("Failed to connect network.").find("Failed to set [/usr/tarn/etc/"),
              std::string::npos);
}

// With wlan0 deleted, connect fails and logs that no adapter is plugged.
TEST_F(NetworkConnect, NoAdapter) {
    std::string ignored;
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    EXPECT_EQ(TARNWirelessNetworkConnect(&conf), -1);
    EXPECT_NE(SyslogWith("There is no wireless USB adapter plugged").find("no wireless"),
              std::string::npos);
}

// A different passphrase in the radio state keeps the join from completing. Connect must poll
// wpa_cli status exactly 15 times, then stop the supplicant and remove its pid file. It keeps its
// configuration and writes no current-connection record.
TEST_F(NetworkConnect, GivesUpAfterFifteenPollsAndEndsTheSupplicant) {
    WriteFile(std::string(kRadioStateDir) + "/wlan0.secret", "another passphrase");
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    EXPECT_EQ(TARNWirelessNetworkConnect(&conf), -1);
    const std::string calls = StandInCalls();
    std::size_t polls = 0;
    // Each match moves the search one character past its start, so every occurrence is counted
    // once.
    for (std::size_t at = 0; (at = calls.find("wpa_cli status", at)) != std::string::npos; ++at) {
        ++polls;
    }
    EXPECT_EQ(polls, 15u);
    EXPECT_NE(calls.find("wpa_cli terminate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/var/run/wpa_supplicant.pid"));
    EXPECT_FALSE(std::filesystem::exists(kCurrent));
    EXPECT_TRUE(std::filesystem::exists(kSupplicantConf)) << "a failed join keeps the file";
    const std::string log = SyslogWith("Failed to connect network.");
    EXPECT_NE(log.find("Time out to connect AP, kill wpa_supplicant."), std::string::npos) << log;
}

// Opmode 1 with WEP sets the essid, then the key in iwconfig's "s:" ASCII form with open
// authentication. It reports status 6 and an ad hoc network with encrypt 2. Disconnecting then
// puts the opmode back to 2 and removes the record.
TEST_F(NetworkConnect, AdhocNetworkWithWep) {
    TARN_WIRELESS_CONF conf = HomeNetwork();
    std::strcpy(conf.network.szEssid, "Party net");
    conf.network.opmode = 1;
    conf.network.auth = 3;
    conf.network.encrypt = 2;
    std::strcpy(conf.szKey, "abcde");
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0) << TakeSyslog();
    EXPECT_EQ(TARNWirelessOpmodeGet(), 1);
    EXPECT_NE(StandInCalls().find("iwconfig wlan0 essid Party net\niwconfig wlan0 key open "
                                  "s:abcde\n"),
              std::string::npos)
        << StandInCalls();
    EXPECT_EQ(TARNWirelessConnStatusGet(), 6);
    TARN_WIRELESS_NETWORK network;
    ASSERT_EQ(TARNWirelessAdhocNetworkGet(&network), 0);
    EXPECT_STREQ(network.szEssid, "Party net");
    EXPECT_EQ(network.encrypt, 2);

    ASSERT_EQ(TARNWirelessNetworkDisconnect_core(), 0);
    EXPECT_EQ(TARNWirelessOpmodeGet(), 2);
    EXPECT_FALSE(std::filesystem::exists(kCurrent));
}

// Rows: an infrastructure opmode, encrypt 8, and a 7-character WEP key. Each refusal must be
// logged with its own message and must leave the radio untouched with no tool run.
TEST_F(NetworkConnect, AdhocRefusals) {
    struct {
        int opmode;
        int encrypt;
        const char *key;
        const char *message;
    } const cases[] = {
        {2, 1, "", "Interface wlan0 is not Adhoc mode."},
        {1, 8, "", "Adhoc mode does not support encryption [AES]."},
        {1, 2, "abcdefg", "The key is not standard WEP format."},
    };
    for (const auto &c : cases) {
        TARN_WIRELESS_CONF conf = HomeNetwork();
        conf.network.opmode = c.opmode;
        conf.network.encrypt = c.encrypt;
        std::strcpy(conf.szKey, c.key);
        EXPECT_EQ(TARNWirelessAdhocCreate(&conf), -1) << c.message;
        EXPECT_NE(SyslogWith(c.message).find(c.message), std::string::npos);
    }
    EXPECT_EQ(TARNWirelessOpmodeGet(), 2) << "the radio was left as it was";
    EXPECT_EQ(StandInCalls(), "");
}

class NetworkDisconnect : public NetworkConnect {
  protected:
    /* A process standing for the DHCP client: its command line names it. */
    pid_t StartDhcpClientLookalike() {
        // A copy of sleep named /tmp/dhcpcd, so the child's command line names the DHCP client.
        // The next test shows that a plain sleep under a recorded pid is not killed. Overwriting
        // lets each test copy again.
        std::filesystem::copy_file("/usr/bin/sleep", "/tmp/dhcpcd",
                                   std::filesystem::copy_options::overwrite_existing);
        const pid_t pid = fork();
        if (pid == 0) {
            // On success exec does not return. If it fails, the child exits with 127 so the
            // caller's wait still ends.
            execl("/tmp/dhcpcd", "/tmp/dhcpcd", "100", static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // Blocks until the child ends, and is true only if SIGKILL ended it. A normal exit or another
    // signal gives false.
    static bool Reaped(pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    }
};

// After a join, the pid file names the client and resolv.conf is changed as a DHCP client would
// change it. Disconnect must kill the client and remove the pid and configuration files. It must
// also restore the resolver saved at connect, turn the essid off and report status 4.
TEST_F(NetworkDisconnect, StopsTheSupplicantAndTheDhcpClientAndRestoresTheResolver) {
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    const pid_t client = StartDhcpClientLookalike();
    WriteFile("/etc/dhcpc/dhcpcd-wlan0.pid", std::to_string(client) + "\n");
    WriteFile("/etc/resolv.conf", "nameserver 10.20.0.1\n");

    ASSERT_EQ(TARNWirelessNetworkDisconnect_core(), 0) << TakeSyslog();
    EXPECT_TRUE(Reaped(client));
    EXPECT_FALSE(std::filesystem::exists("/etc/dhcpc/dhcpcd-wlan0.pid"));
    EXPECT_FALSE(std::filesystem::exists("/var/run/wpa_supplicant.pid"));
    EXPECT_FALSE(std::filesystem::exists(kSupplicantConf));
    EXPECT_FALSE(std::filesystem::exists(kCurrent));
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver 192.0.2.53\n");
    const std::string calls = StandInCalls();
    EXPECT_NE(calls.find("iwconfig wlan0 essid off\n"), std::string::npos) << calls;
    EXPECT_EQ(TARNWirelessConnStatusGet(), 4);
}

// The pid file names a plain sleep. Disconnect must leave that process running yet still delete
// the file as stale.
TEST_F(NetworkDisconnect, APidFileOfAnotherProcessKillsNothing) {
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    const pid_t other = fork();
    if (other == 0) {
        execl("/usr/bin/sleep", "sleep", "100", static_cast<char *>(nullptr));
        _exit(127);
    }
    WriteFile("/etc/dhcpc/dhcpcd-wlan0.pid", std::to_string(other) + "\n");
    ASSERT_EQ(TARNWirelessNetworkDisconnect_core(), 0);
    EXPECT_EQ(kill(other, 0), 0) << "the process is still there";
    EXPECT_FALSE(std::filesystem::exists("/etc/dhcpc/dhcpcd-wlan0.pid")) << "a stale pid file";
    // Ends and reaps the child so it does not outlive the test.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// With the adapter removed after the join and the call log cleared, disconnect still kills the
// client, ends the supplicant and restores the resolver, but runs no iwconfig.
TEST_F(NetworkDisconnect, AnUnpluggedAdapterStillStopsTheServices) {
    const TARN_WIRELESS_CONF conf = HomeNetwork();
    ASSERT_EQ(TARNWirelessNetworkConnect(&conf), 0);
    const pid_t client = StartDhcpClientLookalike();
    WriteFile("/etc/dhcpc/dhcpcd-wlan0.pid", std::to_string(client) + "\n");
    std::string ignored;
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    WriteFile(std::string(kRadioStateDir) + "/calls", "");

    ASSERT_EQ(TARNWirelessNetworkDisconnect_core(), 0);
    EXPECT_TRUE(Reaped(client));
    const std::string calls = StandInCalls();
    EXPECT_EQ(calls.find("iwconfig"), std::string::npos) << calls;
    EXPECT_NE(calls.find("wpa_cli terminate"), std::string::npos) << calls;
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver 192.0.2.53\n");
}

// With no connection, disconnect returns 0, keeps the existing supplicant file and runs no tool.
TEST_F(NetworkDisconnect, NotConnectedDoesNothing) {
    WriteFile("/usr/tarn/etc/wpa_supplicant.conf", "kept\n");
    EXPECT_EQ(TARNWirelessNetworkDisconnect_core(), 0);
    EXPECT_EQ(ReadFile(kSupplicantConf), "kept\n");
    EXPECT_EQ(StandInCalls(), "");
}

// A marker holding the pid of a running process, here this test, is kept. One holding 999999,
// expected not to be running, is removed.
TEST_F(NetworkDisconnect, RemovesOnlyALeftoverMarker) {
    WriteFile(kMarker, std::to_string(getpid()) + "\n");
    TARNWirelessNetworkDisconnect_core();
    EXPECT_TRUE(std::filesystem::exists(kMarker)) << "its creator still runs";
    WriteFile(kMarker, "999999\n");
    TARNWirelessNetworkDisconnect_core();
    EXPECT_FALSE(std::filesystem::exists(kMarker));
}

} // namespace
