/*
 * Tests SupplicantConfText, which turns a saved network into a wpa_supplicant configuration or
 * refuses it. ConfOf builds each input from a table row around a fixed ESSID and user. Where the
 * emulated appliance is present, each written text is also fed to Debian's supplicant parser,
 * which must report no errors. The five-line current-connection text is checked in both
 * directions: CurrentConnectionText writes it and ParseCurrentConnection reads it.
 */
#include "current_connection.h"
#include "private_appliance.h"
#include "supplicant_text.h"
#include "wifi_client_fixture.h"

#include "tarnwireless/wifi_net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>

namespace {

using tarnwireless::wifi::SupplicantConfText;

// One input to SupplicantConfText, with the expected end of the network block.
struct TextCase {
    const char *name;
    int auth;
    int encrypt;
    const char *key;
    unsigned char bssidByte; /* every byte of the address; 0 for the all-zero address */
    int noBssid;
    const char *body; /* the lines after "scan_ssid=1", or null when refused */
};

// The ESSID "Home \"net\"" and the user "alice" are the same in every case. The BSSID repeats one
// byte six times.
TARN_WIRELESS_CONF ConfOf(const TextCase &c) {
    TARN_WIRELESS_CONF conf{};
    std::strcpy(conf.network.szEssid, "Home \"net\"");
    std::memset(conf.network.bssid, c.bssidByte, sizeof conf.network.bssid);
    conf.network.auth = c.auth;
    conf.network.encrypt = c.encrypt;
    conf.blNoBssid = c.noBssid;
    std::strcpy(conf.szKey, c.key);
    std::strcpy(conf.szUser, "alice");
    return conf;
}

// 64 hex characters. A raw PSK of this form is written without quotes.
const std::string kRawPsk = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// Auth 5 with encrypt 8 gives WPA-PSK with CCMP, and 4 with 12 gives TKIP CCMP. Auth 8 gives
// WPA-EAP, where the user becomes the identity and the key becomes the password, quotes included.
// A 13-character WEP key is quoted and a 26-hex-digit key is raw. Keys of 8 characters, or 10
// non-hex characters, give no wep_key0 line. Refused: auth 0 or 6, a PSK under 8 characters, and
// any key with CR or LF.
const TextCase kCases[] = {
    {"wpa2_aes", 5, 8, "secret-passphrase", 0x11, 0,
     "\tkey_mgmt=WPA-PSK\n\tpairwise=CCMP\n\tpsk=\"secret-passphrase\"\n}\n"},
    {"wpa_tkip_aes", 4, 12, "12345678", 0x11, 0,
     "\tkey_mgmt=WPA-PSK\n\tpairwise=TKIP CCMP\n\tpsk=\"12345678\"\n}\n"},
    {"raw_psk_unquoted", 5, 8, kRawPsk.c_str(), 0x11, 0,
     "\tkey_mgmt=WPA-PSK\n\tpairwise=CCMP\n\tpsk=" /* raw */
     "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF\n}\n"},
    {"eap", 8, 4, "pa\"ss", 0x11, 0,
     "\tkey_mgmt=WPA-EAP\n\teap=TTLS PEAP\n\tpairwise=TKIP\n\tidentity=\"alice\"\n"
     "\tpassword=\"pa\"ss\"\n}\n"},
    {"open", 1, 1, "", 0x11, 0, "\tkey_mgmt=NONE\n}\n"},
    {"wep_13_quoted", 3, 2, "abcdefghijklm", 0x11, 0,
     "\tkey_mgmt=NONE\n\twep_key0=\"abcdefghijklm\"\n\twep_tx_keyidx=0\n\tauth_alg=OPEN "
     "SHARED\n}\n"},
    {"wep_26_raw", 2, 2, "0123456789abcdef0123456789", 0x11, 0,
     "\tkey_mgmt=NONE\n\twep_key0=0123456789abcdef0123456789\n\twep_tx_keyidx=0\n"
     "\tauth_alg=OPEN SHARED\n}\n"},
    {"wep_8_no_key_line", 1, 2, "abcdefgh", 0x11, 0,
     "\tkey_mgmt=NONE\n\twep_tx_keyidx=0\n\tauth_alg=OPEN SHARED\n}\n"},
    {"wep_10_not_hex_no_key_line", 1, 2, "abcdefghij", 0x11, 0,
     "\tkey_mgmt=NONE\n\twep_tx_keyidx=0\n\tauth_alg=OPEN SHARED\n}\n"},
    {"unknown_auth", 0, 8, "secret-passphrase", 0x11, 0, nullptr},
    {"wpa_none", 6, 8, "secret-passphrase", 0x11, 0, nullptr},
    {"psk_too_short", 5, 8, "1234567", 0x11, 0, nullptr},
    {"key_with_line_feed", 5, 8, "secret\npassphrase", 0x11, 0, nullptr},
    {"key_with_carriage_return", 3, 2, "abcd\r", 0x11, 0, nullptr},
};

class SupplicantText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SupplicantText, WritesTheNetworkBlock) {
    const TextCase &c = GetParam();
    const std::optional<std::string> text = SupplicantConfText(ConfOf(c));
    if (c.body == nullptr) {
        EXPECT_FALSE(text.has_value()) << *text;
        return;
    }
    ASSERT_TRUE(text.has_value());
    // Every accepted block starts with ctrl_interface, then the quoted ESSID with its inner quotes
    // as they are, the bssid line, and scan_ssid=1.
    EXPECT_EQ(*text, std::string("ctrl_interface=/var/run/wpa_supplicant\nnetwork={\n") +
                         "\tssid=\"Home \"net\"\"\n\tbssid=11:11:11:11:11:11\n\tscan_ssid=1\n" +
                         c.body);
}

// Only written texts are checked; refused cases have nothing to parse. An empty error string from
// the fixture means the parser printed no error lines.
TEST_P(SupplicantText, DebianParserAcceptsWhatIsWritten) {
    if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
        GTEST_SKIP() << "needs the emulated appliance";
    }
    const std::optional<std::string> text = SupplicantConfText(ConfOf(GetParam()));
    if (text) {
        EXPECT_EQ(tarnwireless_test::DebianSupplicantParserErrors(*text), "") << *text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SupplicantText, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

struct BssidCase {
    const char *name;
    unsigned char byte;
    int noBssid;
    bool line;
};

class SupplicantBssid : public ::testing::TestWithParam<BssidCase> {};

// The bssid line appears only when the address is not all zero and blNoBssid is 0.
TEST_P(SupplicantBssid, LineOnlyForAKnownAddress) {
    TextCase c = kCases[0];
    c.bssidByte = GetParam().byte;
    c.noBssid = GetParam().noBssid;
    const std::optional<std::string> text = SupplicantConfText(ConfOf(c));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("\tbssid=") != std::string::npos, GetParam().line) << *text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SupplicantBssid,
                         ::testing::Values(BssidCase{"all_zero", 0, 0, false},
                                           BssidCase{"no_bssid_flag", 0x22, 1, false},
                                           BssidCase{"named", 0x22, 0, true}),
                         [](const auto &param) { return std::string(param.param.name); });

// Bytes 0xe9, 0xff and 0xfe are written inside the quotes unchanged, and the parser accepts them.
TEST(SupplicantEssid, BytesThatAreNotUtf8ReachTheParserAsTheyAre) {
    if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
        GTEST_SKIP() << "needs the emulated appliance";
    }
    TARN_WIRELESS_CONF conf = ConfOf(kCases[0]);
    std::strcpy(conf.network.szEssid, "caf\xe9 \xff\xfe");
    const std::optional<std::string> text = SupplicantConfText(conf);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\tssid=\"caf\xe9 \xff\xfe\"\n"), std::string::npos);
    EXPECT_EQ(tarnwireless_test::DebianSupplicantParserErrors(*text), "");
}

// An empty ESSID is refused. So is a 33-byte array with no terminator. Putting a NUL at index 32
// gives 32 characters, which is accepted.
TEST(SupplicantEssid, EmptyOrOverlongNamesAreRefused) {
    TARN_WIRELESS_CONF conf = ConfOf(kCases[0]);
    conf.network.szEssid[0] = '\0';
    EXPECT_FALSE(SupplicantConfText(conf).has_value());
    std::memset(conf.network.szEssid, 'x', sizeof conf.network.szEssid); // 33 bytes, no end
    EXPECT_FALSE(SupplicantConfText(conf).has_value());
    conf.network.szEssid[32] = '\0';
    EXPECT_TRUE(SupplicantConfText(conf).has_value());
}

// The lines are ESSID, protocol, auth, encrypt, and the BSSID in upper-case colon form.
TEST(CurrentConnection, WrittenAsFiveLines) {
    TARN_WIRELESS_NETWORK network{};
    std::strcpy(network.szEssid, "Home");
    const unsigned char bssid[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(network.bssid, bssid, 6);
    network.protocol = 10;
    network.auth = 5;
    network.encrypt = 8;
    EXPECT_EQ(tarnwireless::wifi::CurrentConnectionText(network),
              "Home\n10\n5\n8\n00:1A:2B:3C:4D:5E\n");
}

struct ConnectionCase {
    const char *text;
    bool read;
    const char *essid;
};

class CurrentConnectionRead : public ::testing::TestWithParam<ConnectionCase> {};

// All five lines must parse. The final newline is optional, and longer ESSIDs are cut to 32
// characters.
TEST_P(CurrentConnectionRead, AllFiveLinesNeeded) {
    std::istringstream in(GetParam().text);
    TARN_WIRELESS_NETWORK network{};
    EXPECT_EQ(tarnwireless::wifi::ParseCurrentConnection(in, network), GetParam().read);
    if (GetParam().read) {
        EXPECT_STREQ(network.szEssid, GetParam().essid);
        EXPECT_EQ(network.auth, 5);
        EXPECT_EQ(network.bssid[5], 0x5e);
    }
}

// The third case is cut to "A name longer than thirty-two ch". A missing BSSID line, a non-numeric
// protocol, or empty input is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentConnectionRead,
    ::testing::Values(ConnectionCase{"Home\n10\n5\n8\n00:1A:2B:3C:4D:5E\n", true, "Home"},
                      ConnectionCase{"Home\n10\n5\n8\n00:1A:2B:3C:4D:5E", true, "Home"},
                      ConnectionCase{
                          "A name longer than thirty-two characters\n1\n5\n8\n0:0:0:0:0:5e\n", true,
                          "A name longer than thirty-two ch"},
                      ConnectionCase{"Home\n10\n5\n8\n", false, ""},
                      ConnectionCase{"Home\nten\n5\n8\n00:1A:2B:3C:4D:5E\n", false, ""},
                      ConnectionCase{"", false, ""}));

} // namespace

namespace {

// This proves the checker can fail: a 7-character PSK makes the parser report errors, so the empty
// results above mean something.
TEST(DebianSupplicantParser, RefusesWhatWouldHaveBeenWrittenForAShortPassphrase) {
    if (!tarnwireless_test::InPrivateAppliance() || !tarnwireless_test::InstallWifiStandIns()) {
        GTEST_SKIP() << "needs the emulated appliance";
    }
    EXPECT_NE(tarnwireless_test::DebianSupplicantParserErrors(
                  "network={\n\tssid=\"x\"\n\tkey_mgmt=WPA-PSK\n\tpsk=\"1234567\"\n}\n"),
              "");
}

} // namespace
