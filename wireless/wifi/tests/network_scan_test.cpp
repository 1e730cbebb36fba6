/*
 * Tests TARNWirelessNetworkScan against an iwlist program copied from TARN_SIM_WIFI_DIR, which the
 * tests feed with scan tables under /tmp/sim-wifi. Its invocations are read back from the calls
 * file there. The scan repeats until two passes agree or five have run, and its networks come back
 * on a circular list headed by a caller-owned node. Each test recreates wlan0 as a veth pair.
 */
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_list.h"
#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::ReadFile;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// Builds rows Net0 to Net(n-1), each ESSID padded to column 38 and each BSSID ending in the row's
// digit, and then one row with an empty ESSID. With 2 rows the scan returns only Net0 and Net1.
std::string Table(int networks) {
    std::string table = "Scan results\nCh   ESSID\n";
    for (int index = 0; index < networks; ++index) {
        std::string line = "6    Net" + std::to_string(index);
        line.resize(38, ' ');
        table += line + "00:11:22:33:44:0" + std::to_string(index) + " 70 11b/g/n WPA2PSK/AES\n";
    }
    return table + "6                                     00:11:22:33:44:99 70 11b NONE\n";
}

// Walks the ring from head.next back to head, reading next before freeing each record reached
// through RecordOf. Afterwards head still points at freed records.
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

class NetworkScan : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InPrivateAppliance()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        std::filesystem::copy_file(std::filesystem::path(TARN_SIM_WIFI_DIR) / "iwlist",
                                   "/usr/sbin/iwlist",
                                   std::filesystem::copy_options::overwrite_existing);
        // Removes scan tables and calls left by earlier tests.
        std::filesystem::remove_all("/tmp/sim-wifi");
        std::string ignored;
        tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
        ASSERT_EQ(tarnsim::RunProgram({"/usr/sbin/ip", "link", "add", "wlan0", "type", "veth",
                                       "peer", "name", "wpeer0"}),
                  0);
        TakeSyslog();
    }

    // Counts the scanning invocations in the call log. Each match moves the search one character
    // on, so every occurrence is counted once.
    static int ScanAsks() {
        const std::string calls = ReadFile("/tmp/sim-wifi/calls");
        int asks = 0;
        for (std::size_t at = 0; (at = calls.find("scanning tarn", at)) != std::string::npos;
             ++at) {
            ++asks;
        }
        return asks;
    }
};

// Two identical passes end the scan at the second, and the first is logged as unstable.
TEST_F(NetworkScan, TwoEqualPassesEndTheScan) {
    WriteFile("/tmp/sim-wifi/wlan0.scan", Table(2));
    TARN_WIRELESS_LINKS head;
    ASSERT_EQ(TARNWirelessNetworkScan(0, &head), 0);
    EXPECT_EQ(TakeEssids(head), (std::vector<std::string>{"Net0", "Net1"}));
    EXPECT_EQ(ScanAsks(), 2);
    const std::string log = SyslogWith("Scan 1: success.");
    EXPECT_NE(log.find("Scan 0: result is un-stable."), std::string::npos) << log;
    EXPECT_NE(log.find("Scan 1: success."), std::string::npos) << log;
    // The flags file is hex, and bit 0 is the interface's up flag.
    EXPECT_EQ(std::stoul(ReadFile("/sys/class/net/wlan0/flags"), nullptr, 16) & 1u, 1u)
        << "the interface was brought up";
}

// Each pass reads its own table with one more network. No two passes agree, so all five run and
// the fifth, with five networks, is returned. With argument 1 the first call is a plain full scan.
TEST_F(NetworkScan, ChangingCountsGiveTheLastPassAfterFive) {
    for (int pass = 0; pass < 5; ++pass) {
        WriteFile("/tmp/sim-wifi/wlan0.scan." + std::to_string(pass), Table(pass + 1));
    }
    TARN_WIRELESS_LINKS head;
    ASSERT_EQ(TARNWirelessNetworkScan(1, &head), 0);
    EXPECT_EQ(TakeEssids(head).size(), 5u);
    EXPECT_EQ(ScanAsks(), 5);
    EXPECT_EQ(ReadFile("/tmp/sim-wifi/calls").rfind("iwlist wlan0 scanning\n", 0), 0u)
        << "a full scan comes first";
    EXPECT_NE(SyslogWith("Scan 4: result is un-stable.").find("Scan 4"), std::string::npos);
}

// With wlan0 removed, the scan waits for the interface, logging the wait, then fails with -1.
TEST_F(NetworkScan, UnpluggedAdapterIsWaitedForThenReported) {
    std::string ignored;
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    TARN_WIRELESS_LINKS head;
    EXPECT_EQ(TARNWirelessNetworkScan(0, &head), -1);
    const std::string log = SyslogWith("There is no wireless USB adapter plugged");
    EXPECT_NE(log.find("Wait for wlan0 ready, 4"), std::string::npos) << log;
    EXPECT_NE(log.find("There is no wireless USB adapter plugged"), std::string::npos) << log;
}

} // namespace
