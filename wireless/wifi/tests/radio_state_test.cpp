// The radio's live state through the wireless requests, answered by the emulated kernel from the
// state the stand-in tools share.
#include "link_quality.h"
#include "modem_appliance.h"
#include "private_appliance.h"
#include "wifi_client_fixture.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using tarnwireless_test::kRadioStateDir;
using tarnwireless_test::SyslogWith;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

// A line given to ParseLinkQuality and the percentage QualityPercent should make of it.
struct QualityCase {
    const char *text;
    int percent; /* -1: not readable */
};

class LinkQualityText : public ::testing::TestWithParam<QualityCase> {};

// Two results count as unreadable: an empty optional, or a quality whose maximum is negative.
// Either one passes for a -1 case. For the other cases the value must be present, and the check is
// on the computed percentage rather than the raw numbers.
TEST_P(LinkQualityText, Percentage) {
    const auto quality = tarnwireless::wifi::ParseLinkQuality(GetParam().text);
    if (GetParam().percent < 0) {
        EXPECT_TRUE(!quality || quality->maximum < 0) << GetParam().text;
        return;
    }
    ASSERT_TRUE(quality.has_value()) << GetParam().text;
    EXPECT_EQ(tarnwireless::wifi::QualityPercent(*quality), GetParam().percent);
}

// Worked values. 35/70 gives 50. 2/3 gives 66, because 200/3 = 66.67 is cut down and not rounded.
// 5/0 gives 0, so a zero maximum yields 0 instead of a division. Text before "Link Quality=" and
// after the numbers is ignored. A value with no slash, a slash with no current value, or a line
// without the key cannot be read.
INSTANTIATE_TEST_SUITE_P(Cases, LinkQualityText,
                         ::testing::Values(QualityCase{"  Link Quality=35/70  Signal", 50},
                                           QualityCase{"Link Quality=70/70", 100},
                                           QualityCase{"Link Quality=5/0", 0},
                                           QualityCase{"Link Quality=2/3", 66},
                                           QualityCase{"Link Quality=35", -1},
                                           QualityCase{"Link Quality=/70", -1},
                                           QualityCase{"Signal level=-52 dBm", -1}));

// Each test starts from a freshly reset wlan0 radio on an appliance that reports wireless support.
class RadioState : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        // Resetting the radio here stops radio-state files written by an earlier test from
        // changing this test's answers.
        ASSERT_TRUE(tarnwireless_test::ResetRadio());
        // Wireless support is switched on by default. StatusWithoutWirelessSupport overwrites this
        // with "no" and then expects status 1.
        WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"yes\"\n");
        // The syslog is taken once at setup, so messages from setup are not mixed into the later
        // SyslogWith checks.
        TakeSyslog();
    }

    // Writes kRadioStateDir/wlan0.<what>, for example wlan0.mode. The emulated kernel answers
    // wireless requests from these files.
    static void State(const char *what, const std::string &value) {
        WriteFile(std::string(kRadioStateDir) + "/wlan0." + what, value);
    }

    // The 36-byte buffer is filled with 0x5a first, so a request that fills fewer than four bytes
    // shows up as a wrong value rather than a lucky zero. The first int is copied out with memcpy
    // because the char buffer need not be aligned for int.
    static int Info(int type) {
        char out[36];
        std::memset(out, 0x5a, sizeof out);
        EXPECT_EQ(TARNWirelessCurInfoGet(type, out), 0) << type;
        int value = 0;
        std::memcpy(&value, out, sizeof value);
        return value;
    }
};

// Mode 2 with no AP, or with the all-zero AP, gives 4. Mode 2 or 0 with a real AP gives 5. Mode 1
// gives 6, modes 3 and 6 give 7, and mode 4 gives 0. CurInfoGet type 4 and ConnStatusGet must
// agree on every case.
TEST_F(RadioState, StatusByModeAndAssociation) {
    struct {
        const char *mode;
        const char *ap;
        int status;
    } const cases[] = {{"2", nullptr, 4},
                       {"2", "00:00:00:00:00:00", 4},
                       {"2", "00:11:22:33:44:55", 5},
                       {"0", "00:11:22:33:44:55", 5},
                       {"1", nullptr, 6},
                       {"3", nullptr, 7},
                       {"6", nullptr, 7},
                       {"4", nullptr, 0}};
    for (const auto &c : cases) {
        State("mode", c.mode);
        // The AP file is removed on every pass, so a case with no AP does not see the address left
        // by the case before it.
        std::filesystem::remove(std::string(kRadioStateDir) + "/wlan0.ap");
        if (c.ap != nullptr) {
            State("ap", c.ap);
        }
        EXPECT_EQ(Info(4), c.status) << "mode " << c.mode << " ap " << (c.ap ? c.ap : "none");
        EXPECT_EQ(TARNWirelessConnStatusGet(), c.status);
    }
}

// Bringing wlan0 down gives status 3. Deleting the interface gives 2, and the operating mode then
// reads as 7.
TEST_F(RadioState, StatusDownAndUnplugged) {
    std::string ignored;
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wlan0", "down"}, &ignored);
    EXPECT_EQ(Info(4), 3);
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    EXPECT_EQ(Info(4), 2);
    EXPECT_EQ(TARNWirelessOpmodeGet(), 7);
}

// Type 0 returns the ESSID as a string. Type 1 maps the radio name: "IEEE 802.11bgn" gives 10,
// "b/n" gives 12, anything else gives 0. Type 2 is 0 in managed mode. In ad-hoc mode it is 1 with
// the key off and 2 with a key set, and type 3 is then 1.
TEST_F(RadioState, EssidProtocolAndAuth) {
    State("essid", "Cafe");
    State("name", "IEEE 802.11bgn");
    char out[36];
    ASSERT_EQ(TARNWirelessCurInfoGet(0, out), 0);
    EXPECT_STREQ(out, "Cafe");
    EXPECT_EQ(Info(1), 10);
    State("name", "IEEE 802.11b/n");
    EXPECT_EQ(Info(1), 12);
    State("name", "radio");
    EXPECT_EQ(Info(1), 0);
    EXPECT_EQ(Info(2), 0) << "managed mode: no authentication asked";
    State("mode", "1");
    State("key", "off");
    EXPECT_EQ(Info(2), 1);
    State("key", "abcde");
    EXPECT_EQ(Info(2), 2);
    EXPECT_EQ(Info(3), 1);
}

// Both a type past the known requests and a null output buffer return -1. Their log lines are
// checked together.
TEST_F(RadioState, UnknownRequestAndMissingOutput) {
    char out[36];
    EXPECT_EQ(TARNWirelessCurInfoGet(5, out), -1);
    EXPECT_EQ(TARNWirelessCurInfoGet(0, nullptr), -1);
    const std::string log = SyslogWith("Bad parameters");
    EXPECT_NE(log.find("This request is not supported."), std::string::npos) << log;
}

// Setting mode 1 reaches the radio file as "1\n". Mode 3 is refused with -1 and a log line naming
// Master.
TEST_F(RadioState, OpmodeSetReachesTheRadio) {
    EXPECT_EQ(TARNWirelessOpmodeSet(1), 0);
    EXPECT_EQ(TARNWirelessOpmodeGet(), 1);
    EXPECT_EQ(tarnwireless_test::ReadFile(std::string(kRadioStateDir) + "/wlan0.mode"), "1\n");
    EXPECT_EQ(TARNWirelessOpmodeSet(2), 0);
    EXPECT_EQ(TARNWirelessOpmodeGet(), 2);
    EXPECT_EQ(TARNWirelessOpmodeSet(3), -1);
    EXPECT_NE(SyslogWith("Opmode(Master) isn't supported").find("Opmode(Master) isn't supported"),
              std::string::npos);
}

// The connection file holds five lines: ESSID, protocol, auth, encrypt and BSSID. The record is
// prefilled with 0x5a so any field left unset would show. StatusGet returns the pointer it was
// given. Quality 50 comes from the radio's 35/70.
TEST_F(RadioState, StatusRecordOfAnAssociatedNetwork) {
    State("ap", "00:11:22:33:44:55");
    WriteFile("/var/tmp/.wireless_current_connection", "Home\n10\n5\n8\n00:11:22:33:44:55\n");
    TARN_WIRELESS_STATUS status;
    std::memset(&status, 0x5a, sizeof status);
    ASSERT_EQ(TARNWirelessStatusGet(&status), &status);
    EXPECT_EQ(status.status, 5);
    EXPECT_STREQ(status.network.szEssid, "Home");
    EXPECT_EQ(status.network.protocol, 10);
    EXPECT_EQ(status.network.auth, 5);
    EXPECT_EQ(status.network.encrypt, 8);
    EXPECT_EQ(status.network.quality, 50) << "35 of 70";
    EXPECT_EQ(status.network.bssid[5], 0x55);
}

// If the quality cannot be read, it is left at 0 and the rest is still filled. A connection file
// cut to three lines leaves an empty ESSID, and both failures are logged.
TEST_F(RadioState, StatusRecordWithoutQualityOrConnectionFile) {
    State("ap", "00:11:22:33:44:55");
    State("quality", "none");
    WriteFile("/var/tmp/.wireless_current_connection", "Home\n10\n5\n8\n00:11:22:33:44:55\n");
    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.status, 5);
    EXPECT_STREQ(status.network.szEssid, "Home");
    EXPECT_EQ(status.network.quality, 0);
    EXPECT_NE(SyslogWith("Failed to get signal infomation").find("Failed to get signal infomation"),
              std::string::npos);
    WriteFile("/var/tmp/.wireless_current_connection", "Home\n10\n5\n");
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.network.szEssid[0], '\0');
    EXPECT_NE(SyslogWith("Failed to get wireless network info").find("network info"),
              std::string::npos);
}

// In ad-hoc mode the record is built from the radio state, not from the connection file. Quality
// here is the raw first number, 35, not a percentage. When the quality cannot be read it becomes
// 70.
TEST_F(RadioState, StatusRecordOfAnAdhocNetwork) {
    State("mode", "1");
    State("essid", "Party");
    State("key", "abcde");
    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.status, 6);
    EXPECT_STREQ(status.network.szEssid, "Party");
    EXPECT_EQ(status.network.opmode, 1);
    EXPECT_EQ(status.network.auth, 2);
    EXPECT_EQ(status.network.encrypt, 2);
    EXPECT_EQ(status.network.quality, 35) << "the first number after Link Quality=";
    State("quality", "none");
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.network.quality, 70);
}

TEST_F(RadioState, StatusWithoutWirelessSupport) {
    WriteFile("/etc.defaults/tarninfo.conf", "support_wireless=\"no\"\n");
    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    EXPECT_EQ(status.status, 1);
}

} // namespace
