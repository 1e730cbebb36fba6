// A whole day of the adapter: scan, join a WPA2 network with its address from a real DHCP
// server behind the radio's link and the default route through it, then access point mode
// with a guest network, then back to client mode.
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_client_fixture.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_ap.h"
#include "tarnwireless/wifi_list.h"
#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tarnwireless_test::kRadioStateDir;
using tarnwireless_test::ReadFile;
using tarnwireless_test::StandInCalls;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// The program's exit status is dropped and only its output is returned; the ping check calls
// tarnsim::RunProgram directly because it needs the status.
std::string Output(const std::vector<std::string> &argv) {
    std::string out;
    tarnsim::RunProgram(argv, &out);
    return out;
}

// Walks the circular list from head.next until it comes back to head, in list order. It saves next
// before freeing each record, because the link lives inside the freed record. After this the list
// is unusable, but head itself is on the caller's stack and is not freed.
std::vector<std::string> TakeEssids(TARN_WIRELESS_LINKS &head) {
    std::vector<std::string> essids;
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        TARN_WIRELESS_LINKS *next = links->next;
        auto *network = tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(links);
        essids.emplace_back(network->szEssid);
        std::free(network);
        links = next;
    }
    return essids;
}

/* hostapd's own parser on a file: empty when it reached the driver without a "Line N" error. */
std::string HostapdParserErrors(const std::string &path) {
    // timeout bounds hostapd at 10 seconds. The result is empty only when the output has no "Line
    // " report and does contain the driver failure, which shows the parser got past the whole
    // file. Any other output, including none at all, is returned whole for the failure message.
    const std::string out = Output({"/usr/bin/timeout", "10", "/usr/sbin/hostapd", path});
    return out.find("Line ") == std::string::npos &&
                   out.find("Failed to initialize driver") != std::string::npos
               ? std::string()
               : out;
}

class WifiEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        ASSERT_TRUE(tarnwireless_test::ResetRadio());
        WriteFile("/etc.defaults/tarninfo.conf",
                  "support_wireless=\"yes\"\nsupport_pci_wifi=\"yes\"\n");
        // The scan table lists two networks, a WPA2 "Home" and an open "Cafe", in the order that
        // the ESSID check after the scan expects.
        WriteFile(std::string(kRadioStateDir) + "/wlan0.scan",
                  tarnwireless_test::ScanTable("Home|00:1a:2b:3c:4d:5e|11b/g/n|WPA2PSK/AES\n"
                                               "Cafe|00:11:22:33:44:55|11b/g|NONE\n"));
        // This secret is the same text the test later stores in home.szKey.
        WriteFile(std::string(kRadioStateDir) + "/wlan0.secret", "correct horse");
        WriteFile(std::string(kRadioStateDir) + "/wlan0.channels", "1\n6\n11\n");
        WriteFile("/etc/resolv.conf", "nameserver 192.0.2.53\n");
        // PRODUCT here is the same "RT5572" the test passes to TARNWirelessGetAPConfig.
        WriteFile("/tmp/wireless.info", "PRODUCT=\"RT5572\"\nAP_SUPPORT=\"yes\"\n");
        // These directories are emptied so that files left by an earlier run cannot make the
        // existence and content checks pass.
        for (const char *dir : {"/etc/hostapd", "/etc/dhcpd", "/etc/sysconfig/network-scripts"}) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
        // Drains the log so that each later TakeSyslog shows only records written by this test.
        TakeSyslog();
    }
};

TEST_F(WifiEndToEnd, ScanJoinAccessPointAndBack) {
    // The peer lives for the whole test. It supplies the DHCP lease and answers the ping.
    tarnsim::AccessPointPeer peer;

    TARN_WIRELESS_LINKS head;
    ASSERT_EQ(TARNWirelessNetworkScan(1, &head), 0);
    EXPECT_EQ(TakeEssids(head), (std::vector<std::string>{"Home", "Cafe"}));

    // Zero-filling leaves every unset field at 0 and terminates the copied strings.
    TARN_WIRELESS_CONF home{};
    std::strcpy(home.network.szEssid, "Home");
    TARNWirelessBssidParse("00:1A:2B:3C:4D:5E", home.network.bssid);
    // By the tables in wifi_enums.cpp, opmode 2 is "Managed", auth 5 is WPA2PSK and encrypt 8 is
    // AES, which match the Home row of the scan table.
    home.network.opmode = 2;
    home.network.auth = 5;
    home.network.encrypt = 8;
    std::strcpy(home.szKey, "correct horse");
    std::strcpy(home.szAddress, "DHCP");
    ASSERT_EQ(TARNWirelessConfSet(&home), 0);
    struct stat info {};
    ASSERT_EQ(stat(TARN_WIRELESS_CONF_FILE, &info), 0);
    // The mask 07777 drops the file-type bits from st_mode, so only the permission bits are
    // compared.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Join: the supplicant associates, the DHCP client leases an address from the peer.
    ASSERT_EQ(TARNWirelessAutoConnect(), 0) << TakeSyslog();
    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    // Status 5 is "associated" in wifictl's status texts, and protocol 10 is "11b/g/n", as in the
    // scan table.
    EXPECT_EQ(status.status, 5);
    EXPECT_STREQ(status.network.szEssid, "Home");
    EXPECT_EQ(status.network.protocol, 10);
    EXPECT_NE(Output({"/usr/sbin/ip", "-4", "addr", "show", "wlan0"}).find("inet 10.20.0.1"),
              std::string::npos)
        << Output({"/usr/sbin/ip", "addr"});
    char gateway[20] = "";
    ASSERT_EQ(TARNWirelessDefaultGatewayConfGet_core(gateway, sizeof gateway), 0);
    EXPECT_STREQ(gateway, "10.20.0.1");
    ASSERT_EQ(TARNWirelessDefaultGatewaySet(gateway), 0);
    EXPECT_NE(Output({"/usr/sbin/ip", "route", "show", "default"}).find("via 10.20.0.1 dev wlan0"),
              std::string::npos);
    std::string pinged;
    // Sends one probe and waits at most 3 seconds; the exit status is 0 only when a reply comes
    // back.
    EXPECT_EQ(tarnsim::RunProgram({"/usr/bin/ping", "-c", "1", "-W", "3", "10.20.0.1"}, &pinged), 0)
        << pinged;

    // Access point mode with a guest network.
    ASSERT_EQ(TARNWirelessNetworkDisconnect(), 0) << TakeSyslog();
    // After the disconnect, the DHCP client's pid file must be gone and wlan0 must have no IPv4
    // address left.
    EXPECT_FALSE(std::filesystem::exists("/etc/dhcpc/dhcpcd-wlan0.pid"));
    EXPECT_EQ(Output({"/usr/sbin/ip", "-4", "addr", "show", "wlan0"}).find("inet "),
              std::string::npos);
    // Unlike the connect calls, ModeChange and the AP calls report success as 1; argument 0
    // selects access point mode.
    ASSERT_EQ(TARNWirelessModeChange(0), 1);
    TARN_WIRELESS_AP_CONF ap;
    ASSERT_GE(TARNWirelessGetAPConfig("RT5572", &ap), 0);
    ap.enable = 1;
    ap.radio.encryption = TARN_AP_ENC_WPA_PSK;
    ap.radio.security.psk.wpa = 2;
    ap.radio.security.psk.cipher = 2;
    std::strcpy(ap.radio.security.psk.szPassphrase, "main pass phrase");
    ap.radio.guestEnable = 1;
    ap.radio.guestEncryption = TARN_AP_ENC_WPA_PSK;
    ap.radio.guestSecurity.psk.wpa = 2;
    ap.radio.guestSecurity.psk.cipher = 2;
    std::strcpy(ap.radio.guestSecurity.psk.szPassphrase, "guest pass phrase");
    ASSERT_EQ(TARNWirelessSetAPConfig(&ap), 1);
    ASSERT_EQ(TARNWirelessAPEnable(), 1) << TakeSyslog();
    EXPECT_EQ(HostapdParserErrors("/etc/hostapd/hostapd-wlan0-host.conf"), "");
    // Parsing the host file followed by the guest file checks that the guest section is still
    // valid when appended to the host one.
    WriteFile("/tmp/hostapd-both.conf", ReadFile("/etc/hostapd/hostapd-wlan0-host.conf") +
                                            ReadFile("/etc/hostapd/hostapd-wlan0-guest.conf"));
    EXPECT_EQ(HostapdParserErrors("/tmp/hostapd-both.conf"), "");
    EXPECT_EQ(ReadFile("/etc/hostapd/hostapd-wlan0-guest.info"), "enable=yes\n");
    const std::string dhcpConf = ReadFile("/etc/dhcpd/dhcpd-lbr0-lbr0.conf");
    EXPECT_NE(dhcpConf.find("10.1.14.2"), std::string::npos) << dhcpConf;
    EXPECT_NE(dhcpConf.find("10.1.14.254"), std::string::npos) << dhcpConf;
    // Both recorded calls must appear back to back and in this order: the network restart, then
    // the hostapd start.
    EXPECT_NE(StandInCalls().find("rc.network restart wlan0 lbr0\nhostapd wlan0 started\n"),
              std::string::npos)
        << StandInCalls();

    // Back to client mode.
    ASSERT_EQ(TARNWirelessAPDisable(), 1) << TakeSyslog();
    EXPECT_FALSE(std::filesystem::exists("/etc/hostapd/hostapd-wlan0.info"));
    ASSERT_EQ(TARNWirelessModeChange(1), 1);
    EXPECT_NE(StandInCalls().find("usb.wireless.function change-mode client"), std::string::npos);
}

} // namespace
