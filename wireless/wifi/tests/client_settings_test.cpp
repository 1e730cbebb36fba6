// The client side's settings: the block check, addresses, the default route, the mode change,
// the single-network check and the automatic join of saved networks.
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_client_fixture.h"
#include "wifi_log.h"

#include "tarnsdk/error.h"
#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tarnwireless_test::kRadioStateDir;
using tarnwireless_test::ReadFile;
using tarnwireless_test::StandInCalls;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// Its unblock key is what TARNWirelessCheckBlock reads for the product named in
// /tmp/wireless.info.
constexpr const char *kApConf = "/usr/tarn/etc/wireless_ap.conf";
constexpr const char *kIfcfg = "/etc/sysconfig/network-scripts/ifcfg-wlan0";

// Program output is collected while the exit status is ignored; callers search the output for the
// expected text.
std::string Output(const std::vector<std::string> &argv) {
    std::string out;
    tarnsim::RunProgram(argv, &out);
    return out;
}

/* One saved network section as the library writes it. */
std::string SavedSection(const std::string &essid, const std::string &bssid, int atime,
                         const std::string &auth, const std::string &address) {
    return "[" + bssid + "]\n\tKEY=correct horse\n\tIPADDR=" + address +
           "\n\tNETMASK=255.255.255.0\n\tGATEWAY=10.20.0.1\n\tESSID=" + essid +
           "\n\tBSSID=" + bssid + "\n\tMODE=Managed\n\tACCESS_TIME=" + std::to_string(atime) +
           "\n\tAUTH=" + auth + "\n\tENCRYPT=" + (auth == "unknown" ? "unknown" : "AES") + "\n";
}

class ClientSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip applies both outside the emulated appliance and when the wifi programs cannot
        // be installed.
        if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        ASSERT_TRUE(tarnwireless_test::ResetRadio());
        WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"yes\"\n");
        // The scan shows two networks in range, Home with WPA2PSK/AES and Cafe open; saved
        // networks missing from it count as out of range.
        WriteFile(std::string(kRadioStateDir) + "/wlan0.scan",
                  tarnwireless_test::ScanTable("Home|00:1a:2b:3c:4d:5e|11b/g/n|WPA2PSK/AES\n"
                                               "Cafe|00:11:22:33:44:55|11b/g|NONE\n"));
        std::string ignored;
        // wpeer0 is brought up so that SingleOnlyWhileNoOtherLinkIsUp can see another link up
        // before taking it down.
        tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wpeer0", "up"}, &ignored);
        TakeSyslog();
    }

    void TearDown() override {
        std::string ignored;
        // A wpa_supplicant left running by a join would otherwise carry into the next test.
        if (std::filesystem::exists("/var/run/wpa_supplicant.pid")) {
            tarnsim::RunProgram({"/usr/sbin/wpa_cli", "terminate"}, &ignored);
        }
    }
};

struct BlockCase {
    const char *name;
    const char *info;   /* null: no hot-plug file */
    const char *apConf; /* null: no access point settings */
    int result;
};

class BlockCheck : public ClientSettings, public ::testing::WithParamInterface<BlockCase> {};

// Each absent pointer means the matching file is not written, so the fixture's state decides.
TEST_P(BlockCheck, Result) {
    const BlockCase &c = GetParam();
    if (c.info != nullptr) {
        WriteFile("/tmp/wireless.info", c.info);
    }
    if (c.apConf != nullptr) {
        WriteFile(kApConf, c.apConf);
    }
    // Clearing the error first means the check below sees only what TARNWirelessCheckBlock set.
    TLIBCErrSet(0);
    EXPECT_EQ(TARNWirelessCheckBlock(), c.result);
    if (c.info == nullptr && c.apConf != nullptr) {
        EXPECT_EQ(TLIBCErrGet(), 0x0700);
    }
}

// Missing AP settings, a missing or empty section, and any unblock value other than "no" give 1;
// "no" gives 0. A missing product gives -1, as does a present section that lacks the unblock key.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCheck,
    ::testing::Values(
        BlockCase{"no_ap_settings", "PRODUCT=\"Acme\"\n", nullptr, 1},
        BlockCase{"no_product", nullptr, "[Acme]\n\tunblock=no\n", -1},
        BlockCase{"no_section", "PRODUCT=\"Acme\"\n", "[Other]\n\tunblock=no\n", 1},
        BlockCase{"empty_section", "PRODUCT=\"Acme\"\n", "[Acme]\n", 1},
        BlockCase{"unblock_no", "PRODUCT=\"Acme\"\n", "[Acme]\n\tunblock=no\n", 0},
        BlockCase{"unblock_yes", "PRODUCT=\"Acme\"\n", "[Acme]\n\tunblock=yes\n", 1},
        BlockCase{"unblock_other", "PRODUCT=\"Acme\"\n", "[Acme]\n\tunblock=maybe\n", 1},
        BlockCase{"unblock_absent", "PRODUCT=\"Acme\"\n", "[Acme]\n\tenable=yes\n", -1}),
    [](const auto &param) { return std::string(param.param.name); });

struct ModeCase {
    int mode;
    const char *status;
    int result;
    const char *call;    /* recorded call, null: none */
    const char *message; /* null: none */
};

class ModeChange : public ClientSettings, public ::testing::WithParamInterface<ModeCase> {};

// hotplug.status sets the copied script's exit status. Mode 0 requests ap and mode 1 requests
// client, and any non-zero status makes the call return 0 with a log line.
TEST_P(ModeChange, RunsTheHotplugScript) {
    const ModeCase &c = GetParam();
    WriteFile(std::string(kRadioStateDir) + "/hotplug.status", c.status);
    EXPECT_EQ(TARNWirelessModeChange(c.mode), c.result);
    if (c.call != nullptr) {
        EXPECT_EQ(StandInCalls(), std::string(c.call) + "\n");
    } else {
        EXPECT_EQ(StandInCalls(), "");
    }
    if (c.message != nullptr) {
        EXPECT_NE(SyslogWith(c.message).find(c.message), std::string::npos);
    }
}

// Mode 2 is rejected before the script runs, so no call is recorded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeChange,
    ::testing::Values(ModeCase{0, "0", 1, "usb.wireless.function change-mode ap", nullptr},
                      ModeCase{1, "0", 1, "usb.wireless.function change-mode client", nullptr},
                      ModeCase{0, "3", 0, "usb.wireless.function change-mode ap",
                               "Failed to change to wireless AP mode."},
                      ModeCase{1, "1", 0, "usb.wireless.function change-mode client",
                               "Failed to change to wireless client mode."},
                      ModeCase{2, "0", 0, nullptr, "Wrong Wireless Mode."}));

// A static address shows up on the link as /24 from the netmask, and it is also written to
// ifcfg-wlan0 as static.
TEST_F(ClientSettings, StaticAddressesAndTheDefaultRoute) {
    TARN_WIRELESS_CONF conf{};
    std::strcpy(conf.szAddress, "10.20.0.7");
    std::strcpy(conf.szNetmask, "255.255.255.0");
    ASSERT_EQ(TARNWirelessIfconfigSet("wlan0", conf), 0) << TakeSyslog();
    EXPECT_NE(Output({"/usr/sbin/ip", "-4", "addr", "show", "wlan0"}).find("inet 10.20.0.7/24"),
              std::string::npos);
    const std::string ifcfg = ReadFile(kIfcfg);
    EXPECT_NE(ifcfg.find("BOOTPROTO=static\n"), std::string::npos) << ifcfg;
    EXPECT_NE(ifcfg.find("IPADDR=10.20.0.7\n"), std::string::npos) << ifcfg;

    ASSERT_EQ(TARNWirelessDefaultGatewaySet("10.20.0.1"), 0);
    EXPECT_NE(Output({"/usr/sbin/ip", "route", "show", "default"}).find("via 10.20.0.1 dev wlan0"),
              std::string::npos)
        << Output({"/usr/sbin/ip", "route"});
    // An empty string, an option-like string, a three-part address and a hostname are each refused
    // with -1, as are null arguments.
    for (const char *bad : {"", "-net", "10.20.0", "gateway.example"}) {
        EXPECT_EQ(TARNWirelessDefaultGatewaySet(bad), -1) << bad;
    }
    EXPECT_EQ(TARNWirelessDefaultGatewaySet(nullptr), -1);
    EXPECT_EQ(TARNWirelessIfconfigSet(nullptr, conf), -1);
}

// With a static ifcfg, the gateway comes from the saved section whose BSSID matches the current
// connection's last line.
TEST_F(ClientSettings, ConfiguredGatewayOfTheJoinedNetwork) {
    WriteFile("/usr/tarn/etc/wireless.conf",
              SavedSection("Home", "00:1A:2B:3C:4D:5E", 100, "WPA2PSK", "10.20.0.7"));
    WriteFile(std::string(kRadioStateDir) + "/wlan0.ap", "00:1A:2B:3C:4D:5E");
    WriteFile("/var/tmp/.wireless_current_connection", "Home\n10\n5\n8\n00:1A:2B:3C:4D:5E\n");
    char gateway[20] = "";
    ASSERT_EQ(TARNWirelessDefaultGatewayConfGet_core(gateway, sizeof gateway), 0);
    EXPECT_STREQ(gateway, "10.20.0.1");

    // Switching to dhcp makes the gateway come from dhcpcd's info file instead of the saved
    // section.
    WriteFile(kIfcfg, "BOOTPROTO=dhcp\n");
    WriteFile("/etc/dhcpc/dhcpcd-wlan0.info", "IPADDR=10.30.0.9\nGATEWAY=10.30.0.254\n");
    ASSERT_EQ(TARNWirelessDefaultGatewayConfGet_core(gateway, sizeof gateway), 0);
    EXPECT_STREQ(gateway, "10.30.0.254");
    EXPECT_EQ(TARNWirelessDefaultGatewayConfGet_core(nullptr, 20), -1);

    // Cafe has no saved section, so a static lookup fails with -1 and logs its BSSID.
    WriteFile(kIfcfg, "BOOTPROTO=static\n");
    WriteFile("/var/tmp/.wireless_current_connection", "Cafe\n1\n1\n1\n00:11:22:33:44:55\n");
    WriteFile(std::string(kRadioStateDir) + "/wlan0.ap", "00:11:22:33:44:55");
    EXPECT_EQ(TARNWirelessDefaultGatewayConfGet_core(gateway, sizeof gateway), -1);
    EXPECT_NE(SyslogWith("Failed to get configuration of 00:11:22:33:44:55").find("Failed"),
              std::string::npos);
}

// The result is 1 only while wlan0 is associated and wpeer0 is down.
TEST_F(ClientSettings, SingleOnlyWhileNoOtherLinkIsUp) {
    EXPECT_EQ(TARNWirelessIsSingle_core(), 0) << "not associated";
    WriteFile(std::string(kRadioStateDir) + "/wlan0.ap", "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(TARNWirelessIsSingle_core(), 0) << "wpeer0 is up";
    std::string ignored;
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wpeer0", "down"}, &ignored);
    EXPECT_EQ(TARNWirelessIsSingle_core(), 1);
}

// Gone has the newest access time, 300, but is absent from the scan. Home (200) and Cafe (100) are
// both in range, so Home is joined with its saved static address.
TEST_F(ClientSettings, AutoConnectJoinsTheNewestSavedNetworkInRange) {
    WriteFile("/usr/tarn/etc/wireless.conf",
              SavedSection("Gone", "00:99:99:99:99:99", 300, "unknown", "DHCP") +
                  SavedSection("Home", "00:1A:2B:3C:4D:5E", 200, "WPA2PSK", "10.20.0.7") +
                  SavedSection("Cafe", "00:11:22:33:44:55", 100, "WPA2PSK", "10.20.0.8"));
    ASSERT_EQ(TARNWirelessAutoConnect(), 0) << TakeSyslog();
    EXPECT_EQ(ReadFile("/var/tmp/.wireless_current_connection"),
              "Home\n10\n5\n8\n00:1A:2B:3C:4D:5E\n")
        << "the scanned protocol joined the record";
    EXPECT_NE(Output({"/usr/sbin/ip", "-4", "addr", "show", "wlan0"}).find("inet 10.20.0.7/24"),
              std::string::npos);

    // A second auto-connect is refused with -1 while the first connection exists, and the
    // current-connection file is gone afterwards.
    EXPECT_EQ(TARNWirelessAutoConnect(), -1) << "a connection exists";
    EXPECT_NE(SyslogWith("Connection exists").find("Connection exists"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/var/tmp/.wireless_current_connection")) << "and is left";
}

// The only saved network is out of range, so auto-connect fails without starting wpa_supplicant.
TEST_F(ClientSettings, AutoConnectWithNothingInRange) {
    WriteFile("/usr/tarn/etc/wireless.conf",
              SavedSection("Gone", "00:99:99:99:99:99", 300, "unknown", "DHCP"));
    EXPECT_EQ(TARNWirelessAutoConnect(), -1);
    EXPECT_NE(SyslogWith("Failed to connect any access point").find("Failed"), std::string::npos);
    EXPECT_EQ(StandInCalls().find("wpa_supplicant"), std::string::npos);
}

} // namespace
