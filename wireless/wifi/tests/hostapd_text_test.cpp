/*
 * Checks the hostapd configuration text that HostapdMainText and HostapdGuestText build from a
 * TARN_HOSTAP_CONF. Each case starts from the library defaults and changes only a few fields. A
 * test either compares the whole text or pulls single values out with ValueOf, which splits the
 * text through Lines. Parameterized tables cover the HT capability and hw_mode lines, require_ht
 * against the cipher, WEP key forms, and the WPA-PSK and EAP blocks. They also check that a field
 * holding a CR or LF makes the writer return an empty optional instead of text.
 */
#include "hostapd_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tarnwireless::wifi::HostapdGuestText;
using tarnwireless::wifi::HostapdMainText;

// Fills the config through the library's own default routine. The whole-file expectations below
// (ssid Tarnovel, bridge lbr0, max_num_sta 256) rest on these defaults, so a change there shows up
// in several tests.
TARN_HOSTAP_CONF Defaults() {
    TARN_HOSTAP_CONF conf;
    TARNWirelessHostAPConfDefault(&conf);
    return conf;
}

// Only '\n' ends a line, so a '\r' stays inside its line. Text after the last line feed is not
// returned, and the EXPECT_EQ below then fails the test. For example, "a=1\nb=2" gives {"a=1"}
// with start 4 against size 7, so every generated text must end with a line feed.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text from start up to the next line feed, then moves start just past it.
    // "a\n\nb\n" gives "a", "", "b".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the text ends with a line feed";
    return lines;
}

/* The value of the first line of the key, or "(none)". */
std::string ValueOf(const std::string &text, const std::string &key) {
    for (const std::string &line : Lines(text)) {
        // rfind starting at position 0 can only match at 0, so this is a prefix test. The "="
        // keeps key "wpa" from matching a "wpa_pairwise=" line.
        if (line.rfind(key + "=", 0) == 0) {
            // Returns everything after "key=", quotes and spaces included. The WEP table relies on
            // this to see "\"abcde\"".
            return line.substr(key.size() + 1);
        }
    }
    // The tables use "(none)" to assert that a line is absent, so a real value of "(none)" could
    // not be told apart from a missing line.
    return "(none)";
}

// Pins the exact content and order of the default main file, so any added, dropped or reordered
// line fails here. Only the interface line comes from the first argument.
TEST(HostapdMainText, DefaultsGiveTheWholeFileInOrder) {
    const auto text = HostapdMainText("wlan0", Defaults());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "interface=wlan0\n"
                     "driver=nl80211\n"
                     "ssid=Tarnovel\n"
                     "ignore_broadcast_ssid=0\n"
                     "macaddr_acl=0\n"
                     "wpa_psk_file=/etc/hostapd.psk\n"
                     "wps_state=2\n"
                     "ap_setup_locked=1\n"
                     "ctrl_interface=/var/run/hostapd\n"
                     "config_methods=label display push_button keypad\n"
                     "max_num_sta=256\n"
                     "bridge=lbr0\n"
                     "channel=0\n"
                     "ieee80211n=1\n"
                     "ht_capab=[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935][HT40+]\n"
                     "wmm_enabled=1\n"
                     "hw_mode=g\n"
                     "eap_server=1\n"
                     "auth_algs=1\n");
}

// One table row. The four ints are written into the config, and the two strings are the expected
// ht_capab and hw_mode values, with "(none)" meaning the line must be absent.
struct HtCase {
    int hwMode;
    int ieee80211n;
    int width;
    int channel;
    const char *htCapab;
    const char *hwModeLine;
};

class HostapdHt : public ::testing::TestWithParam<HtCase> {};

// Only the four HT-related fields differ from the defaults, so only these two lines are compared.
TEST_P(HostapdHt, CapabilityAndModeLines) {
    const HtCase &c = GetParam();
    TARN_HOSTAP_CONF conf = Defaults();
    conf.hwMode = c.hwMode;
    conf.ieee80211n = c.ieee80211n;
    conf.channelWidth = c.width;
    conf.channel = c.channel;
    const auto text = HostapdMainText("wlan0", conf);
    ASSERT_TRUE(text);
    EXPECT_EQ(ValueOf(*text, "ht_capab"), c.htCapab);
    EXPECT_EQ(ValueOf(*text, "hw_mode"), c.hwModeLine);
}

// The 40 MHz capability prefix with no direction suffix. The channel 149 row expects exactly this,
// with neither [HT40+] nor [HT40-].
constexpr const char *kHt40 = "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]";

// As traced from the rows: width 3 at channel 0 gives [HT40+], as in the default file. With width
// 2 the suffix follows the channel: 5 and 36 give +, 6 and 64 give -, and 149 gives none. Width 1
// keeps only the two 20 MHz flags. ieee80211n 0 drops ht_capab entirely. hwMode 12 then gives no
// hw_mode, hwMode 2 gives b, and hwMode 3 gives no hw_mode even with HT on.
INSTANTIATE_TEST_SUITE_P(
    Table, HostapdHt,
    ::testing::Values(HtCase{4, 1, 3, 0,
                             "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]"
                             "[HT40+]",
                             "g"},
                      HtCase{4, 1, 2, 5,
                             "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]"
                             "[HT40+]",
                             "g"},
                      HtCase{4, 1, 2, 6,
                             "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]"
                             "[HT40-]",
                             "g"},
                      HtCase{1, 1, 2, 149, kHt40, "a"},
                      HtCase{1, 1, 2, 36,
                             "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]"
                             "[HT40+]",
                             "a"},
                      HtCase{1, 1, 2, 64,
                             "[SHORT-GI-20][DELAYED-BA][SHORT-GI-40][MAX-AMSDU-7935]"
                             "[HT40-]",
                             "a"},
                      HtCase{4, 1, 1, 11, "[SHORT-GI-20][DELAYED-BA]", "g"},
                      HtCase{12, 1, 1, 1, "[SHORT-GI-20][DELAYED-BA]", "g"},
                      HtCase{12, 0, 2, 1, "(none)", "(none)"}, HtCase{2, 0, 2, 1, "(none)", "b"},
                      HtCase{3, 1, 1, 1, "[SHORT-GI-20][DELAYED-BA]", "(none)"}));

// One row: the encryption and cipher written into the config, and the expected require_ht value or
// "(none)".
struct RequireHtCase {
    int encryption;
    int cipher;
    const char *requireHt;
};

class HostapdRequireHt : public ::testing::TestWithParam<RequireHtCase> {};

// hwMode is fixed at 8 for every row and is expected to render as hw_mode g. Only the security
// settings vary.
TEST_P(HostapdRequireHt, LeftOutForOldCiphers) {
    const RequireHtCase &c = GetParam();
    TARN_HOSTAP_CONF conf = Defaults();
    conf.hwMode = 8;
    conf.encryption = c.encryption;
    // Fills only the security member that matches the encryption. The WEP key "abcde" is five
    // characters, one of the accepted WEP lengths.
    if (c.encryption == TARN_AP_ENC_WPA_PSK) {
        conf.security.psk.wpa = 2;
        std::strcpy(conf.security.psk.szPassphrase, "correct horse");
        conf.security.psk.cipher = c.cipher;
    } else if (c.encryption == TARN_AP_ENC_WEP) {
        std::strcpy(conf.security.wep.szKey, "abcde");
    }
    const auto text = HostapdMainText("wlan0", conf);
    ASSERT_TRUE(text);
    EXPECT_EQ(ValueOf(*text, "require_ht"), c.requireHt);
    EXPECT_EQ(ValueOf(*text, "hw_mode"), "g");
    // find returns npos, which is larger than any size, when the text is absent. So EXPECT_LT
    // checks that require_ht=1 is present and immediately followed by hw_mode=g.
    if (std::string(c.requireHt) == "1") {
        EXPECT_LT(text->find("require_ht=1\nhw_mode=g\n"), text->size());
    }
}

// With encryption 2, cipher 1 drops require_ht while ciphers 2 and 3 keep it at 1. Encryption 1
// drops it, and encryption 0 keeps it.
INSTANTIATE_TEST_SUITE_P(Table, HostapdRequireHt,
                         ::testing::Values(RequireHtCase{2, 1, "(none)"}, RequireHtCase{2, 2, "1"},
                                           RequireHtCase{2, 3, "1"}, RequireHtCase{1, 0, "(none)"},
                                           RequireHtCase{0, 0, "1"}));

// One row: the key given to both networks and the expected wep_key0 value.
struct WepCase {
    const char *key;
    const char *line; /* the wep_key0 value or "(none)" */
};

class HostapdWep : public ::testing::TestWithParam<WepCase> {};

// The same key goes to the main and guest networks, so both writers are held to one expectation.
TEST_P(HostapdWep, KeyFormsOfMainAndGuest) {
    TARN_HOSTAP_CONF conf = Defaults();
    conf.encryption = TARN_AP_ENC_WEP;
    std::strcpy(conf.security.wep.szKey, GetParam().key);
    conf.guestEncryption = TARN_AP_ENC_WEP;
    std::strcpy(conf.guestSecurity.wep.szKey, GetParam().key);
    const auto main = HostapdMainText("wlan0", conf);
    const auto guest = HostapdGuestText(conf);
    ASSERT_TRUE(main && guest);
    EXPECT_EQ(ValueOf(*main, "wep_key0"), GetParam().line);
    EXPECT_EQ(ValueOf(*guest, "wep_key0"), GetParam().line);
    // With WEP the main file has auth_algs 3, against 1 in the default file.
    EXPECT_EQ(ValueOf(*main, "auth_algs"), "3");
    EXPECT_EQ(ValueOf(*guest, "wep_default_key"), "0");
}

// Keys of 5 and 13 characters are written quoted, and 10 or 26 characters of hex digits unquoted.
// A 7-character or empty key only drops the wep_key0 line: ASSERT_TRUE above still requires both
// texts, so a bad length is not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, HostapdWep,
    ::testing::Values(WepCase{"abcde", "\"abcde\""}, WepCase{"0123456789", "0123456789"},
                      WepCase{"abcdefghijklm", "\"abcdefghijklm\""},
                      WepCase{"0123456789abcdef0123456789", "0123456789abcdef0123456789"},
                      WepCase{"abcdefg", "(none)"}, WepCase{"", "(none)"}));

// Substring checks that fix the order of the security block. With PSK, wpa 3 and cipher 3, both
// pairwise lines read "TKIP CCMP" and eap_server stays 1.
TEST(HostapdMainText, WpaPskAndEapBlocks) {
    TARN_HOSTAP_CONF conf = Defaults();
    conf.encryption = TARN_AP_ENC_WPA_PSK;
    conf.security.psk.wpa = 3;
    std::strcpy(conf.security.psk.szPassphrase, "pass phrase 1");
    conf.security.psk.cipher = 3;
    auto text = HostapdMainText("wlan0", conf);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("hw_mode=g\neap_server=1\nauth_algs=1\nwpa=3\nwpa_key_mgmt=WPA-PSK\n"
                         "wpa_passphrase=pass phrase 1\nwpa_pairwise=TKIP CCMP\n"
                         "rsn_pairwise=TKIP CCMP\n"),
              std::string::npos)
        << *text;

    conf.encryption = TARN_AP_ENC_WPA_EAP;
    // Clears the whole security member so nothing set for the PSK case carries into the EAP case.
    std::memset(&conf.security, 0, sizeof conf.security);
    conf.security.eap.wpa = 2;
    conf.security.eap.cipher = 2;
    std::strcpy(conf.security.eap.szServerAddr, "10.1.14.9");
    conf.security.eap.serverPort = 1812;
    std::strcpy(conf.security.eap.szSharedSecret, "s3cret");
    text = HostapdMainText("wlan0", conf);
    ASSERT_TRUE(text);
    // With EAP, eap_server turns to 0, no passphrase line appears, and the auth server lines
    // follow ieee8021x=1. Cipher 2 gives CCMP alone.
    EXPECT_NE(text->find("eap_server=0\nauth_algs=1\nwpa=2\nwpa_key_mgmt=WPA-EAP\n"
                         "wpa_pairwise=CCMP\nrsn_pairwise=CCMP\nieee8021x=1\n"
                         "auth_server_addr=10.1.14.9\nauth_server_port=1812\n"
                         "auth_server_shared_secret=s3cret\n"),
              std::string::npos)
        << *text;
}

// Cipher 7 matches no row of the cipher choice. The text is still produced, but without either
// pairwise line.
TEST(HostapdMainText, UnknownCipherGivesNoPairwiseLines) {
    TARN_HOSTAP_CONF conf = Defaults();
    conf.encryption = TARN_AP_ENC_WPA_PSK;
    conf.security.psk.cipher = 7;
    const auto text = HostapdMainText("wlan0", conf);
    ASSERT_TRUE(text);
    EXPECT_EQ(ValueOf(*text, "wpa_pairwise"), "(none)");
    EXPECT_EQ(ValueOf(*text, "rsn_pairwise"), "(none)");
}

// Exact guest file. The bssid line appears because szGuestBssid is set here, and cipher 2 gives
// CCMP on both pairwise lines.
TEST(HostapdGuestText, WholeFileWithWpaPskAndBssid) {
    TARN_HOSTAP_CONF conf = Defaults();
    std::strcpy(conf.szGuestBssid, "02:11:32:00:00:01");
    conf.guestEncryption = TARN_AP_ENC_WPA_PSK;
    conf.guestSecurity.psk.wpa = 2;
    std::strcpy(conf.guestSecurity.psk.szPassphrase, "guestpass");
    conf.guestSecurity.psk.cipher = 2;
    const auto text = HostapdGuestText(conf);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "bss=gwlan\n"
                     "bssid=02:11:32:00:00:01\n"
                     "ssid=CoreboxGuest\n"
                     "bridge=gbr\n"
                     "ctrl_interface=/var/run/hostapd\n"
                     "max_num_sta=256\n"
                     "ap_isolate=1\n"
                     "ignore_broadcast_ssid=0\n"
                     "auth_algs=1\n"
                     "wpa=2\n"
                     "wpa_key_mgmt=WPA-PSK\n"
                     "wpa_passphrase=guestpass\n"
                     "wpa_pairwise=CCMP\n"
                     "rsn_pairwise=CCMP\n");
}

// With an empty bssid, apIsolate 0, guestMaxStations 0 and the default guest encryption, the
// bssid, max_num_sta, ap_isolate and auth_algs lines all drop out, leaving five lines.
TEST(HostapdGuestText, EmptyBssidNoIsolationNoLimitOpen) {
    TARN_HOSTAP_CONF conf = Defaults();
    conf.apIsolate = 0;
    conf.guestMaxStations = 0;
    const auto text = HostapdGuestText(conf);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "bss=gwlan\nssid=CoreboxGuest\nbridge=gbr\n"
                     "ctrl_interface=/var/run/hostapd\nignore_broadcast_ssid=0\n");
}

// One row: name becomes the test name, spoil edits the default config, and the two flags say which
// writer must refuse.
struct LineBreakCase {
    const char *name;
    void (*spoil)(TARN_HOSTAP_CONF &);
    bool mainRefused;
    bool guestRefused;
};

class HostapdLineBreak : public ::testing::TestWithParam<LineBreakCase> {};

// Each writer checks only the fields it writes. A bad main field still lets the guest text
// through, and the reverse.
TEST_P(HostapdLineBreak, ValueThatWouldAddALineIsRefused) {
    TARN_HOSTAP_CONF conf = Defaults();
    GetParam().spoil(conf);
    EXPECT_EQ(!HostapdMainText("wlan0", conf).has_value(), GetParam().mainRefused);
    EXPECT_EQ(!HostapdGuestText(conf).has_value(), GetParam().guestRefused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostapdLineBreak,
    ::testing::Values(LineBreakCase{"ssid",
                                    [](TARN_HOSTAP_CONF &c) { std::strcpy(c.szSsid, "a\nwpa=0"); },
                                    true, false},
                      LineBreakCase{"passphrase",
                                    [](TARN_HOSTAP_CONF &c) {
                                        c.encryption = TARN_AP_ENC_WPA_PSK;
                                        // A lone carriage return is refused as well, not only a
                                        // line feed.
                                        std::strcpy(c.security.psk.szPassphrase, "abcdefgh\r");
                                    },
                                    true, false},
                      LineBreakCase{"secret",
                                    [](TARN_HOSTAP_CONF &c) {
                                        c.encryption = TARN_AP_ENC_WPA_EAP;
                                        std::strcpy(c.security.eap.szSharedSecret, "x\ny");
                                    },
                                    true, false},
                      LineBreakCase{"guest ssid",
                                    [](TARN_HOSTAP_CONF &c) { std::strcpy(c.szGuestSsid, "g\n"); },
                                    false, true},
                      LineBreakCase{"guest key",
                                    [](TARN_HOSTAP_CONF &c) {
                                        c.guestEncryption = TARN_AP_ENC_WEP;
                                        std::strcpy(c.guestSecurity.wep.szKey, "ab\ncd");
                                    },
                                    false, true},
                      LineBreakCase{"fields filled to the end",
                                    [](TARN_HOSTAP_CONF &c) {
                                        // Fills both SSID arrays to their last byte with no
                                        // terminating NUL, and the row expects both texts to still
                                        // be produced.
                                        std::memset(c.szSsid, 'x', sizeof c.szSsid);
                                        std::memset(c.szGuestSsid, 'y', sizeof c.szGuestSsid);
                                    },
                                    false, false}),
    [](const ::testing::TestParamInfo<LineBreakCase> &each) {
        std::string name = each.param.name;
        for (char &c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
