/*
 * Tests PrepareAccessPoint and the access point's enable and disable calls inside the emulated
 * appliance, and skips when that environment is absent. ApPrepare's SetUp wipes the hostapd, dhcpd
 * and network-scripts directories and removes the saved AP settings. It then writes a model file
 * and a /tmp/wireless.info that names the RT5572 product. Each test saves settings through
 * TARNWirelessSetAPConfig before calling the code under test. The checks then read back the ifcfg,
 * hostapd and dhcpd files, by key or as whole text. ApEnable adds copies of iwlist and rc.network
 * that log each call to /tmp/sim-wifi/calls, plus a veth link named wlan0, so that the readiness
 * polling, start script and connecting marker can be traced.
 */
#include "ap_prepare.h"
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_log.h"

#include "tarnsdk/file.h"
#include "tarnwireless/wifi_ap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using tarnwireless::wifi::PrepareAccessPoint;
using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::ReadFile;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// Holds the per-interface ifcfg files; SetUp recreates it empty, which lets the disabled-adapter
// test check that it stays empty.
constexpr const char *kIfcfgDir = "/etc/sysconfig/network-scripts";
// Holds the lbr0 DHCP service's enable flag; kDhcpConf holds its range and options.
constexpr const char *kDhcpInfo = "/etc/dhcpd/dhcpd-lbr0-lbr0.info";
constexpr const char *kDhcpConf = "/etc/dhcpd/dhcpd-lbr0-lbr0.conf";
// Turning the AP off as the bridge's only member moves the enable flag here; preparing the AP
// again removes this file and restores the flag in kDhcpInfo.
constexpr const char *kDhcpParked = "/etc/dhcpd/dhcpd-lbr0-lbr0.info.manual";

// Any non-positive return from TLIBCFileGetKeyValue, such as for a missing file or key, becomes
// "(none)", so absence can be checked with EXPECT_EQ; for example, wlan0's ifcfg after disable has
// no BRIDGE and yields "(none)".
std::string Key(const std::string &file, const char *key) {
    char value[128] = "";
    return TLIBCFileGetKeyValue(file.c_str(), key, value, sizeof value, 0) > 0 ? value : "(none)";
}

class ApPrepare : public ::testing::Test {
  protected:
    // The skip comes before any filesystem change, so the removals below run only inside the
    // emulated appliance.
    void SetUp() override {
        if (!InPrivateAppliance()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        for (const char *dir : {"/etc/hostapd", "/etc/dhcpd", kIfcfgDir}) {
            std::filesystem::remove_all(dir);
        }
        std::filesystem::create_directories(kIfcfgDir);
        std::filesystem::create_directories("/etc/dhcpd");
        std::filesystem::create_directories("/usr/tarn/etc");
        std::filesystem::remove(TARN_WIRELESS_AP_CONF_FILE);
        // With support_pci_wifi="yes" the guest hostapd files are also written (compare
        // WithoutGuestSupportOnlyTheMainFile).
        WriteFile("/etc.defaults/tarninfo.conf", "support_pci_wifi=\"yes\"\n");
        // PRODUCT gives the section name that SaveSettings reads and writes; removing this file
        // makes PrepareAccessPoint fail, as the disabled-adapter test shows.
        WriteFile(TARN_WIRELESS_INFO_FILE, "PRODUCT=\"RT5572\"\nAP_SUPPORT=\"yes\"\n");
        TakeSyslog();
    }

    // Reads the RT5572 settings (the defaults when no file exists, hence >= 0), sets the enable
    // flag and the bridge, and writes them back, expecting 1.
    static void SaveSettings(bool enabled, const char *bridge) {
        TARN_WIRELESS_AP_CONF conf;
        ASSERT_GE(TARNWirelessGetAPConfig("RT5572", &conf), 0);
        conf.enable = enabled ? 1 : 0;
        std::strcpy(conf.radio.szBridge, bridge);
        if (enabled) {
            ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1);
        } else {
            conf.enable = 1;
            ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1);
            conf.enable = 0;
            ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1);
        }
    }
};

TEST_F(ApPrepare, NewLocalBridgeGetsItsFilesAndDhcpService) {
    SaveSettings(true, "lbr0");
    std::string bridge;
    // PrepareAccessPoint reports the chosen bridge through its second argument; when it fails, the
    // collected syslog is printed.
    ASSERT_TRUE(PrepareAccessPoint("wlan0", bridge)) << TakeSyslog();
    EXPECT_EQ(bridge, "lbr0");
    EXPECT_EQ(ReadFile("/etc/hostapd/hostapd-wlan0.info"), "enable=\"yes\"\n");
    EXPECT_TRUE(std::filesystem::exists("/etc/hostapd/hostapd-wlan0-host.conf"));

    const std::string lbr0 = std::string(kIfcfgDir) + "/ifcfg-lbr0";
    EXPECT_EQ(Key(lbr0, "TYPE"), "bridge");
    EXPECT_EQ(Key(lbr0, "LOCAL_LAN"), "yes");
    EXPECT_EQ(Key(lbr0, "PRIMARY"), "wlan0");
    EXPECT_EQ(Key(lbr0, "ONBOOT"), "yes");
    EXPECT_EQ(Key(lbr0, "BOOTPROTO"), "static");
    EXPECT_EQ(Key(lbr0, "IPADDR"), "10.1.14.1");
    EXPECT_EQ(Key(lbr0, "NETMASK"), "255.255.255.0");

    EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"yes\"\n");
    // The range runs from .2 to .254, leaving .1 to the bridge, which also serves as router and
    // DNS server.
    EXPECT_EQ(ReadFile(kDhcpConf), "interface=lbr0\n"
                                   "dhcp-range=set:lbr0,10.1.14.2,10.1.14.254,255.255.255.0,86400\n"
                                   "dhcp-option=tag:lbr0,option:router,10.1.14.1\n"
                                   "dhcp-option=tag:lbr0,option:dns-server,10.1.14.1\n");

    // wlan0's own ifcfg joins lbr0 and carries the bridge's address.
    EXPECT_EQ(ReadFile(std::string(kIfcfgDir) + "/ifcfg-wlan0"),
              "ONBOOT=yes\nDEVICE=wlan0\nBRIDGE=lbr0\nIPADDR=10.1.14.1\nNETMASK=255.255.255.0\n"
              "BOOTPROTO=static\n");
}

// An existing bridge other than lbr0 only has ONBOOT switched to yes; its PRIMARY stays eth0 and
// no dhcpd files are made for it.
TEST_F(ApPrepare, OtherBridgeIsSwitchedOnAndGetsNoDhcpService) {
    SaveSettings(true, "br1");
    const std::string br1 = std::string(kIfcfgDir) + "/ifcfg-br1";
    WriteFile(br1, "DEVICE=br1\nTYPE=bridge\nPRIMARY=eth0\nONBOOT=no\nBOOTPROTO=dhcp\n");
    std::string bridge;
    ASSERT_TRUE(PrepareAccessPoint("wlan0", bridge)) << TakeSyslog();
    EXPECT_EQ(bridge, "br1");
    EXPECT_EQ(Key(br1, "ONBOOT"), "yes");
    EXPECT_EQ(Key(br1, "PRIMARY"), "eth0");
    EXPECT_FALSE(std::filesystem::exists("/etc/dhcpd/dhcpd-br1-br1.info"));
    EXPECT_EQ(Key(std::string(kIfcfgDir) + "/ifcfg-wlan0", "BRIDGE"), "br1");
}

TEST_F(ApPrepare, ParkedDhcpServiceInTheSubnetComesBack) {
    SaveSettings(true, "lbr0");
    const std::string conf = "interface=lbr0\n"
                             "dhcp-range=set:lbr0,10.1.14.50,10.1.14.60,255.255.255.0,3600\n";
    WriteFile(kDhcpConf, conf);
    WriteFile(kDhcpParked, "enable=\"yes\"\n");
    std::string bridge;
    ASSERT_TRUE(PrepareAccessPoint("wlan0", bridge)) << TakeSyslog();
    EXPECT_FALSE(std::filesystem::exists(kDhcpParked));
    EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"yes\"\n");
    EXPECT_EQ(ReadFile(kDhcpConf), conf) << "the user's range is kept";
}

TEST_F(ApPrepare, DhcpRangeOutsideTheSubnetIsRebuilt) {
    SaveSettings(true, "lbr0");
    WriteFile(kDhcpConf, "interface=lbr0\n"
                         "dhcp-range=set:lbr0,192.168.9.2,192.168.9.9,255.255.255.0,3600\n");
    std::string bridge;
    ASSERT_TRUE(PrepareAccessPoint("wlan0", bridge)) << TakeSyslog();
    EXPECT_NE(ReadFile(kDhcpConf).find("dhcp-range=set:lbr0,10.1.14.2,10.1.14.254,"),
              std::string::npos);
}

// Disabled settings make preparation fail before /etc/hostapd is created; with the info file
// removed it fails again and logs both messages, and in neither case is any ifcfg written.
TEST_F(ApPrepare, DisabledOrUnknownAdapterWritesNothing) {
    SaveSettings(false, "lbr0");
    std::string bridge;
    EXPECT_FALSE(PrepareAccessPoint("wlan0", bridge));
    EXPECT_FALSE(std::filesystem::exists("/etc/hostapd"));

    std::filesystem::remove(TARN_WIRELESS_INFO_FILE);
    EXPECT_FALSE(PrepareAccessPoint("wlan0", bridge));
    const std::string log = SyslogWith("Failed to get section name of /tmp/wireless.info");
    EXPECT_NE(log.find("File[/tmp/wireless.info] does not exist."), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to get section name of /tmp/wireless.info"), std::string::npos)
        << log;
    EXPECT_TRUE(std::filesystem::is_empty(kIfcfgDir));
}

/* Starting the access point with the stand-in scanner and start script of the emulated
 * appliance, which record their calls in /tmp/sim-wifi/calls. */
class ApEnable : public ApPrepare {
  protected:
    // GTEST_SKIP in the base SetUp only returns from that function, so IsSkipped must be checked
    // before the setup below runs.
    void SetUp() override {
        ApPrepare::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::filesystem::path standIns = TARN_SIM_WIFI_DIR;
        const auto overwrite = std::filesystem::copy_options::overwrite_existing;
        // The copied iwlist and rc.network replace the system programs and append each call to
        // /tmp/sim-wifi/calls.
        std::filesystem::copy_file(standIns / "iwlist", "/usr/sbin/iwlist", overwrite);
        std::filesystem::copy_file(standIns / "rc.network", "/etc/rc.network", overwrite);
        // Removing the directory clears the call log and any status or ready_after file from an
        // earlier test.
        std::filesystem::remove_all("/tmp/sim-wifi");
        // With this channel list present, iwlist reports channels for wlan0;
        // RadioThatNeverGetsReady removes it to keep the radio from ever becoming ready.
        WriteFile("/tmp/sim-wifi/wlan0.channels", "1\n6\n11\n");
        std::filesystem::create_directories("/var/tmp");
        // A leftover marker would make TARNWirelessAPEnable refuse to start (see
        // SecondStartLeavesTheFirstOnesMarker).
        std::filesystem::remove(kMarker);
        std::string ignored;
        // Deletion may fail when no wlan0 exists, so its result is ignored; creating the veth pair
        // must succeed.
        tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
        ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "add", "wlan0", "type", "veth",
                                       "peer", "name", "wpeer0"}),
                  0);
        // Every ApEnable test starts from enabled settings that use lbr0.
        SaveSettings(true, "lbr0");
        TakeSyslog();
    }

    static std::string Calls() { return ReadFile("/tmp/sim-wifi/calls"); }

    // Present while an enable is in progress; TARNWirelessAPIsConnecting returns 1 while it
    // exists.
    static constexpr const char *kMarker = "/var/tmp/.wireless_ap_connecting";
};

// With ready_after set to 2, iwlist is asked three times, and the log numbers the waits from 0.
// After that, rc.network restarts wlan0 into lbr0, and the marker is gone once the call returns.
TEST_F(ApEnable, StartScriptRunsOnceTheRadioIsReady) {
    WriteFile("/tmp/sim-wifi/wlan0.ready_after", "2\n");
    ASSERT_EQ(TARNWirelessAPEnable(), 1) << TakeSyslog();
    EXPECT_EQ(Calls(), "iwlist wlan0 active_channel\n"
                       "iwlist wlan0 active_channel\n"
                       "iwlist wlan0 active_channel\n"
                       "rc.network restart wlan0 lbr0\n"
                       "hostapd wlan0 started\n");
    const std::string log = SyslogWith("ready (1)");
    EXPECT_NE(log.find("Wait for wireless interface 'wlan0' ready (0)"), std::string::npos) << log;
    EXPECT_NE(log.find("Wait for wireless interface 'wlan0' ready (1)"), std::string::npos) << log;
    EXPECT_EQ(TARNWirelessAPIsConnecting(), 0);
}

// With no channel list the radio is never ready: iwlist is asked five times, the waits are logged
// as 0 to 4, and enable returns 0 without running rc.network.
TEST_F(ApEnable, RadioThatNeverGetsReadyGivesUpAfterFiveAsks) {
    std::filesystem::remove("/tmp/sim-wifi/wlan0.channels");
    EXPECT_EQ(TARNWirelessAPEnable(), 0);
    std::string expected;
    for (int ask = 0; ask < 5; ++ask) {
        expected += "iwlist wlan0 active_channel\n";
    }
    EXPECT_EQ(Calls(), expected) << "the start script is not run";
    const std::string log = SyslogWith("There is no wireless interface available");
    EXPECT_NE(log.find("ready (4)"), std::string::npos) << log;
    EXPECT_NE(log.find("There is no wireless interface available"), std::string::npos) << log;
    EXPECT_EQ(TARNWirelessAPIsConnecting(), 0);
}

// A status of 3 makes the copied rc.network fail, and enable returns 0.
TEST_F(ApEnable, FailingStartScriptIsReported) {
    WriteFile("/tmp/sim-wifi/rc.network.status", "3\n");
    EXPECT_EQ(TARNWirelessAPEnable(), 0);
    const std::string log = SyslogWith("Failed to restart /etc/rc.network");
    EXPECT_NE(log.find("Failed to restart /etc/rc.network"), std::string::npos) << log;
}

// A marker already present makes enable return 0 before any program runs, and it leaves the marker
// in place; the test removes the marker itself so that it does not leak into later tests.
TEST_F(ApEnable, SecondStartLeavesTheFirstOnesMarker) {
    WriteFile(kMarker, "");
    EXPECT_EQ(TARNWirelessAPEnable(), 0);
    EXPECT_NE(SyslogWith("Another ap construction is going").find("Another ap construction"),
              std::string::npos);
    EXPECT_EQ(TARNWirelessAPIsConnecting(), 1) << "only the start that made it removes it";
    EXPECT_FALSE(std::filesystem::exists("/tmp/sim-wifi/calls"));
    std::filesystem::remove(kMarker);
}

// Disabled settings stop enable before iwlist or rc.network is called, and no marker remains.
TEST_F(ApEnable, DisabledSettingsFailWithoutRunningAnything) {
    SaveSettings(false, "lbr0");
    EXPECT_EQ(TARNWirelessAPEnable(), 0);
    EXPECT_NE(SyslogWith("Failed to enable AP.").find("Failed to enable AP."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/tmp/sim-wifi/calls"));
    EXPECT_EQ(TARNWirelessAPIsConnecting(), 0);
}

TEST_F(ApEnable, TurningOffAsOnlyMemberSwitchesTheBridgeOffAndParksDhcp) {
    ASSERT_EQ(TARNWirelessAPEnable(), 1) << TakeSyslog();
    // The call log is cleared so that only the disable's calls are compared.
    std::filesystem::remove("/tmp/sim-wifi/calls");
    // As lbr0's only member, wlan0 loses BRIDGE and its hostapd info file. lbr0 is set to
    // ONBOOT=no but keeps wlan0 as PRIMARY, and the DHCP enable flag is parked while kDhcpInfo
    // says no.
    ASSERT_EQ(TARNWirelessAPDisable(), 1) << TakeSyslog();
    const std::string wlan0 = std::string(kIfcfgDir) + "/ifcfg-wlan0";
    const std::string lbr0 = std::string(kIfcfgDir) + "/ifcfg-lbr0";
    EXPECT_FALSE(std::filesystem::exists("/etc/hostapd/hostapd-wlan0.info"));
    EXPECT_EQ(Key(wlan0, "BRIDGE"), "(none)");
    EXPECT_EQ(Key(lbr0, "ONBOOT"), "no");
    EXPECT_EQ(Key(lbr0, "PRIMARY"), "wlan0");
    EXPECT_EQ(ReadFile(kDhcpParked), "enable=\"yes\"\n");
    EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"no\"\n");
    EXPECT_EQ(Calls(), "rc.network restart wlan0 lbr0\n");

    // On again: the parked service comes back enabled.
    ASSERT_EQ(TARNWirelessAPEnable(), 1) << TakeSyslog();
    EXPECT_FALSE(std::filesystem::exists(kDhcpParked));
    EXPECT_EQ(ReadFile(kDhcpInfo), "enable=\"yes\"\n");
    EXPECT_EQ(Key(lbr0, "ONBOOT"), "yes");
}

// eth1's ifcfg joins lbr0 after enable, so on disable it becomes PRIMARY and the bridge stays on
// at boot.
TEST_F(ApEnable, TurningOffWithAnotherMemberMakesItPrimary) {
    ASSERT_EQ(TARNWirelessAPEnable(), 1) << TakeSyslog();
    WriteFile(std::string(kIfcfgDir) + "/ifcfg-eth1", "DEVICE=eth1\nBRIDGE=lbr0\n");
    ASSERT_EQ(TARNWirelessAPDisable(), 1) << TakeSyslog();
    const std::string lbr0 = std::string(kIfcfgDir) + "/ifcfg-lbr0";
    EXPECT_EQ(Key(lbr0, "PRIMARY"), "eth1");
    EXPECT_EQ(Key(lbr0, "ONBOOT"), "yes");
}

// Without a prior enable there is no ifcfg-wlan0, so disable fails and logs the missing file
// without running any program.
TEST_F(ApEnable, TurningOffWithoutInterfaceFileFails) {
    EXPECT_EQ(TARNWirelessAPDisable(), 0);
    const std::string log = SyslogWith("Failed to set AP config files.");
    EXPECT_NE(log.find("File[/etc/sysconfig/network-scripts/ifcfg-wlan0] does not exist."),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists("/tmp/sim-wifi/calls"));
}

} // namespace
