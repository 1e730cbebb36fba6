#include "ap_prepare.h"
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

constexpr const char *kIfcfgDir = "/etc/sysconfig/network-scripts";
constexpr const char *kDhcpInfo = "/etc/dhcpd/dhcpd-lbr0-lbr0.info";
constexpr const char *kDhcpConf = "/etc/dhcpd/dhcpd-lbr0-lbr0.conf";
constexpr const char *kDhcpParked = "/etc/dhcpd/dhcpd-lbr0-lbr0.info.manual";

std::string Key(const std::string &file, const char *key) {
    char value[128] = "";
    return TLIBCFileGetKeyValue(file.c_str(), key, value, sizeof value, 0) > 0 ? value : "(none)";
}

class ApPrepare : public ::testing::Test {
  protected:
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
        WriteFile("/etc.defaults/tarninfo.conf", "support_pci_wifi=\"yes\"\n");
        WriteFile(TARN_WIRELESS_INFO_FILE, "PRODUCT=\"RT5572\"\nAP_SUPPORT=\"yes\"\n");
        TakeSyslog();
    }

    static void SaveSettings(bool enabled, const char *bridge) {
        TARN_WIRELESS_AP_CONF conf;
        ASSERT_EQ(TARNWirelessGetAPConfig("RT5572", &conf), 0);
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
    EXPECT_EQ(ReadFile(kDhcpConf), "interface=lbr0\n"
                                   "dhcp-range=set:lbr0,10.1.14.2,10.1.14.254,255.255.255.0,86400\n"
                                   "dhcp-option=tag:lbr0,option:router,10.1.14.1\n"
                                   "dhcp-option=tag:lbr0,option:dns-server,10.1.14.1\n");

    EXPECT_EQ(ReadFile(std::string(kIfcfgDir) + "/ifcfg-wlan0"),
              "ONBOOT=yes\nDEVICE=wlan0\nBRIDGE=lbr0\nIPADDR=10.1.14.1\nNETMASK=255.255.255.0\n"
              "BOOTPROTO=static\n");
}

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

} // namespace
