/*
 * Checks adapter counting and support flags inside the emulated appliance, and is skipped
 * elsewhere. The first test adds and deletes veth links named wlan0 and wlan1 and expects the
 * adapter count to follow. It then writes several versions of /tmp/wireless.info to see which ones
 * count as AP support. The second test writes the model's settings file to drive the wireless
 * support check and reads the default interface name.
 */
#include "modem_appliance.h"
#include "private_appliance.h"

#include "tarnwireless/wifi_ap.h"
#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::WriteFile;

TEST(WifiAdapters, CountedFromTheNetworkInterfaces) {
    if (!InPrivateAppliance()) {
        GTEST_SKIP() << "needs the emulated appliance";
    }
    std::string ignored;
    // Links left from an earlier run are deleted first. Failures are ignored, since the links may
    // not exist.
    for (const char *name : {"wlan0", "wlan1"}) {
        tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", name}, &ignored);
    }
    EXPECT_EQ(TARNWirelessAdapterNum(), 0);
    ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "add", "wlan0", "type", "veth", "peer",
                                   "name", "wpeer0"}),
              0);
    EXPECT_EQ(TARNWirelessAdapterNum(), 1);
    ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "add", "wlan1", "type", "veth", "peer",
                                   "name", "wpeer1"}),
              0);
    EXPECT_EQ(TARNWirelessAdapterNum(), 2);
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan1"}, &ignored);
    EXPECT_EQ(TARNWirelessAdapterNum(), 1) << "an adapter unplugged is no longer counted";

    // Only the lowercase value counts: "YES" and a file without AP_SUPPORT both give 0.
    for (const auto &[info, supported] : {std::pair<const char *, int>{"AP_SUPPORT=\"yes\"\n", 1},
                                          {"AP_SUPPORT=\"YES\"\n", 0},
                                          {"PRODUCT=\"X\"\n", 0}}) {
        WriteFile("/tmp/wireless.info", info);
        EXPECT_EQ(TARNWirelessAPIsSupported(), supported) << info;
    }
    // With a supporting file in place, removing the last adapter must be enough to turn support
    // off.
    WriteFile("/tmp/wireless.info", "AP_SUPPORT=\"yes\"\n");
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    EXPECT_EQ(TARNWirelessAPIsSupported(), 0) << "no adapter";
}

TEST(WifiAdapters, ModelSupport) {
    if (!InPrivateAppliance()) {
        GTEST_SKIP() << "needs the emulated appliance";
    }
    WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"yes\"\n");
    EXPECT_EQ(TARNWirelessIsSupported_core(), 1);
    WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"no\"\n");
    EXPECT_EQ(TARNWirelessIsSupported_core(), 0);
    // An empty settings file counts as unsupported.
    WriteFile("/etc.defaults/tarninfo.conf", "");
    EXPECT_EQ(TARNWirelessIsSupported_core(), 0);
    EXPECT_STREQ(TARNWirelessInterfaceGet_core(), "wlan0");
}

} // namespace
