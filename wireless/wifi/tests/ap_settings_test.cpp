/*
 * Tests TARNWirelessGetAPConfig and TARNWirelessSetAPConfig on the AP settings file, which holds a
 * bracketed section per product with tab-indented key=value lines. Get returns 0 with defaults
 * when the file or section is missing, and a positive value when it read the section. Set returns
 * 1 on success; on 0 (refusal) the file stays byte-for-byte unchanged, or is not created at all.
 * SetUp removes the file so each test starts from the defaults. SampleSettings builds a record
 * that differs from the defaults in many fields, and the round-trip and refusal tests start from
 * it.
 */
#include "private_appliance.h"
#include "wifi_log.h"

#include "tarnwireless/wifi_ap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using tarnwireless_test::InPrivateAppliance;
using tarnwireless_test::ReadFile;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

constexpr const char *kFile = TARN_WIRELESS_AP_CONF_FILE;

class ApSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InPrivateAppliance()) {
            GTEST_SKIP() << "needs the emulated appliance";
        }
        std::filesystem::create_directories("/usr/tarn/etc");
        // Removing the file makes every Get in a fresh test return 0 with defaults.
        std::filesystem::remove(kFile);
        TakeSyslog();
    }
};

// Both a missing file and a file with only another section give return 0 and the same defaults.
TEST_F(ApSettings, MissingFileOrSectionGivesTheDefaults) {
    for (bool withFile : {false, true}) {
        if (withFile) {
            WriteFile(kFile, "[OTHER]\n\tssid=other\n");
        }
        TARN_WIRELESS_AP_CONF conf;
        // Filling every byte with 0x5A means any field that Get leaves unset shows up as 0x5A
        // rather than as a chance zero.
        std::memset(&conf, 0x5A, sizeof conf);
        ASSERT_EQ(TARNWirelessGetAPConfig("RT5572", &conf), 0);
        EXPECT_STREQ(conf.szSectionName, "RT5572");
        EXPECT_STREQ(conf.radio.szSsid, "Tarnovel");
        EXPECT_STREQ(conf.radio.szBridge, "lbr0");
        EXPECT_STREQ(conf.radio.szGuestSsid, "CoreboxGuest");
        EXPECT_EQ(std::string(conf.szWifiSched), std::string(168, '1'));
        EXPECT_EQ(std::string(conf.szGuestSched), std::string(168, '1'));
        EXPECT_EQ(conf.radio.maxStations, 256);
        EXPECT_EQ(conf.radio.hwMode, 4);
        EXPECT_EQ(conf.radio.channelWidth, 3);
        EXPECT_EQ(conf.txPower, 10);
        EXPECT_EQ(conf.unblock, 1);
        // The defaults differ here: enable starts at 0 while unblock starts at 1.
        EXPECT_EQ(conf.enable, 0);
    }
}

// line is appended to the section after enable=yes; unblock is the value Get must then report.
struct UnblockCase {
    const char *line;
    int unblock;
};

class ApSettingsUnblock : public ApSettings, public ::testing::WithParamInterface<UnblockCase> {};

// Only an absent key or exactly "yes" gives unblock 1; "YES" and an empty value give 0, so the
// comparison is case-sensitive.
TEST_P(ApSettingsUnblock, OnlyYesOrAbsenceUnblocks) {
    WriteFile(kFile, std::string("[RT5572]\n\tenable=yes\n") + GetParam().line);
    TARN_WIRELESS_AP_CONF conf;
    ASSERT_GT(TARNWirelessGetAPConfig("RT5572", &conf), 0);
    EXPECT_EQ(conf.unblock, GetParam().unblock);
    EXPECT_EQ(conf.enable, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ApSettingsUnblock,
                         ::testing::Values(UnblockCase{"", 1}, UnblockCase{"\tunblock=yes\n", 1},
                                           UnblockCase{"\tunblock=no\n", 0},
                                           UnblockCase{"\tunblock=YES\n", 0},
                                           UnblockCase{"\tunblock=\n", 0}));

// EXPECT rather than ASSERT is used because gtest's ASSERT macros only work in functions returning
// void; the 0 confirms these are defaults from a missing file.
TARN_WIRELESS_AP_CONF SampleSettings() {
    TARN_WIRELESS_AP_CONF conf;
    EXPECT_EQ(TARNWirelessGetAPConfig("RT5572", &conf), 0);
    conf.enable = 1;
    conf.unblock = 0;
    // The quotes in the SSID check that quoting round-trips through the file.
    std::strcpy(conf.radio.szSsid, "Home \"AP\"");
    conf.radio.channel = 149;
    conf.radio.hwMode = 1;
    conf.radio.encryption = TARN_AP_ENC_WPA_PSK;
    conf.radio.security.psk.wpa = 3;
    std::strcpy(conf.radio.security.psk.szPassphrase, "pass phrase");
    conf.radio.security.psk.cipher = 1;
    conf.radio.guestEnable = 1;
    conf.radio.guestEncryption = TARN_AP_ENC_WEP;
    std::strcpy(conf.radio.guestSecurity.wep.szKey, "abcdefghijklm");
    // The guest BSSID is written to the file but reads back empty (see
    // WrittenSettingsReadBackAndStayPrivate).
    std::strcpy(conf.radio.szGuestBssid, "02:00:00:00:00:01");
    // Turning one character of the Wi-Fi schedule to '0' makes the schedule comparison differ from
    // the default.
    conf.szWifiSched[3] = '0';
    return conf;
}

TEST_F(ApSettings, WrittenSettingsReadBackAndStayPrivate) {
    const TARN_WIRELESS_AP_CONF written = SampleSettings();
    ASSERT_EQ(TARNWirelessSetAPConfig(&written), 1) << TakeSyslog();
    struct stat info {};
    ASSERT_EQ(stat(kFile, &info), 0);
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = ReadFile(kFile);
    EXPECT_NE(text.find("[RT5572]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tguest_net_wep_key0=abcdefghijklm\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tbssid=02:00:00:00:00:01\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tunblock=no\n"), std::string::npos) << text;

    TARN_WIRELESS_AP_CONF read;
    ASSERT_GT(TARNWirelessGetAPConfig("RT5572", &read), 0);
    EXPECT_EQ(read.enable, 1);
    EXPECT_EQ(read.unblock, 0);
    EXPECT_STREQ(read.radio.szSsid, "Home \"AP\"");
    EXPECT_EQ(read.radio.channel, 149);
    EXPECT_EQ(read.radio.hwMode, 1);
    EXPECT_EQ(read.radio.security.psk.wpa, 3);
    EXPECT_STREQ(read.radio.security.psk.szPassphrase, "pass phrase");
    EXPECT_EQ(read.radio.security.psk.cipher, 1);
    EXPECT_STREQ(read.radio.guestSecurity.wep.szKey, "abcdefghijklm");
    EXPECT_STREQ(read.szWifiSched, written.szWifiSched);
    // The file does contain "bssid=02:00:00:00:00:01", so only the read side drops it.
    EXPECT_STREQ(read.radio.szGuestBssid, "") << "the guest bssid is written only";

    // A second write replaces the section: one header, the new values.
    TARN_WIRELESS_AP_CONF changed = read;
    changed.radio.channel = 6;
    ASSERT_EQ(TARNWirelessSetAPConfig(&changed), 1) << TakeSyslog();
    const std::string again = ReadFile(kFile);
    // find equals rfind only when the header appears at most once; the check above showed it is
    // present, so exactly one section remains.
    EXPECT_EQ(again.find("[RT5572]"), again.rfind("[RT5572]")) << again;
    EXPECT_NE(again.find("\tchannel=6\n"), std::string::npos) << again;
}

// A disabled write changes only the enable line: the SSID set to "ignored" never reaches the file.
TEST_F(ApSettings, TurningOffChangesOnlyEnable) {
    TARN_WIRELESS_AP_CONF conf = SampleSettings();
    ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1);
    const std::string before = ReadFile(kFile);
    conf.enable = 0;
    std::strcpy(conf.radio.szSsid, "ignored");
    ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1) << TakeSyslog();
    const std::string after = ReadFile(kFile);
    // Changing "yes" to "no" removes one byte, so a one-byte shrink with enable=no present shows
    // nothing else was rewritten.
    EXPECT_EQ(after.size() + 1, before.size()) << "one line changed from yes to no";
    EXPECT_NE(after.find("\tenable=no\n"), std::string::npos) << after;
    TARN_WIRELESS_AP_CONF read;
    ASSERT_GT(TARNWirelessGetAPConfig("RT5572", &read), 0);
    EXPECT_EQ(read.enable, 0);
    EXPECT_STREQ(read.radio.szSsid, "Home \"AP\"");
    EXPECT_STREQ(read.radio.security.psk.szPassphrase, "pass phrase");
}

// name labels the test instance, spoil breaks an otherwise valid record, and message is the syslog
// text expected after the refusal.
struct RefusedCase {
    const char *name;
    void (*spoil)(TARN_WIRELESS_AP_CONF &);
    const char *message;
};

class ApSettingsRefused : public ApSettings, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ApSettingsRefused, NothingIsWritten) {
    TARN_WIRELESS_AP_CONF conf = SampleSettings();
    // A valid write first creates the file, so the check below shows a refused write leaves
    // existing content untouched.
    ASSERT_EQ(TARNWirelessSetAPConfig(&conf), 1);
    const std::string before = ReadFile(kFile);
    TakeSyslog();
    GetParam().spoil(conf);
    EXPECT_EQ(TARNWirelessSetAPConfig(&conf), 0);
    EXPECT_EQ(ReadFile(kFile), before);
    const std::string log = tarnwireless_test::SyslogWith(GetParam().message);
    EXPECT_NE(log.find(GetParam().message), std::string::npos) << log;
}

// The table covers EAP (3) for the guest network, out-of-range main and guest encryption values, a
// line break in the SSID and one in the section name.
INSTANTIATE_TEST_SUITE_P(
    Table, ApSettingsRefused,
    ::testing::Values(
        RefusedCase{"guest_eap", [](TARN_WIRELESS_AP_CONF &c) { c.radio.guestEncryption = 3; },
                    "Guest Network does not have EAP encryption"},
        RefusedCase{"wrong_encryption", [](TARN_WIRELESS_AP_CONF &c) { c.radio.encryption = 4; },
                    "Wrong encryption"},
        RefusedCase{"wrong_guest_encryption",
                    [](TARN_WIRELESS_AP_CONF &c) { c.radio.guestEncryption = -1; },
                    "Wrong encryption"},
        RefusedCase{"line_break_in_ssid",
                    [](TARN_WIRELESS_AP_CONF &c) { std::strcpy(c.radio.szSsid, "a\n[X]"); }, ""},
        RefusedCase{"line_break_in_section",
                    [](TARN_WIRELESS_AP_CONF &c) { std::strcpy(c.szSectionName, "R\nT"); },
                    "Bad parameters"}),
    [](const ::testing::TestParamInfo<RefusedCase> &each) { return std::string(each.param.name); });

// A refused write with no existing file must not create one.
TEST_F(ApSettings, NewFileWithGuestEapIsNotCreated) {
    TARN_WIRELESS_AP_CONF conf = SampleSettings();
    conf.radio.guestEncryption = 3;
    EXPECT_EQ(TARNWirelessSetAPConfig(&conf), 0);
    EXPECT_FALSE(std::filesystem::exists(kFile));
}

} // namespace
