/*
 * Tests the scan-table reader and the text tables behind it. ParseScanLine turns one fixed-column
 * row into a network or rejects it. ReadScanTable skips two header lines and appends each accepted
 * row to a caller-initialised circular list, which FreeNetworkList empties. The auth, encrypt,
 * opmode and protocol parsers and printers are checked on shared inputs, and BSSID parsing and
 * printing on good and bad addresses.
 */
#include "scan_table.h"
#include "tarnwireless/wifi_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using tarnwireless::wifi::FreeNetworkList;
using tarnwireless::wifi::ParseScanLine;
using tarnwireless::wifi::ReadScanTable;

/* A table line: channel in columns 0-4, ESSID in 5-37, the rest after. */
std::string Line(const std::string &channel, const std::string &essid, const std::string &rest) {
    std::string line = channel;
    // resize both pads and cuts. The channel always takes exactly five columns, and the ESSID is
    // cut or padded to end at column 37.
    line.resize(5, ' ');
    line += essid;
    line.resize(38, ' ');
    return line + rest;
}

struct LineCase {
    const char *name;
    std::string line;
    bool listed;
    const char *essid;
    int channel, quality, protocol, auth, encrypt;
};

class ScanLine : public ::testing::TestWithParam<LineCase> {};

// Fields are compared only when the row is accepted. A rejected row leaves nothing to check.
TEST_P(ScanLine, FieldsOrSkipped) {
    const LineCase &c = GetParam();
    TARN_WIRELESS_NETWORK network{};
    ASSERT_EQ(ParseScanLine(c.line, network), c.listed);
    if (!c.listed) {
        return;
    }
    EXPECT_STREQ(network.szEssid, c.essid);
    EXPECT_EQ(network.channel, c.channel);
    EXPECT_EQ(network.quality, c.quality);
    EXPECT_EQ(network.protocol, c.protocol);
    EXPECT_EQ(network.auth, c.auth);
    EXPECT_EQ(network.encrypt, c.encrypt);
}

// Protocol: 11b/g/n gives 10, 11b/g gives 1, 11b gives 2, 11g gives 0, and "a" gives 3. Security
// is matched in any case: WPA2PSK/AES gives 5/8, NONE gives 1/1, wep gives 3/2, and OPEN gives 0/0
// but the row is still listed. A 32-character ESSID is kept whole. A NUL ends the ESSID at "a".
// Rejected rows: blank ESSID, a row under 32 characters, a non-numeric channel, missing protocol
// or security, and a five-group BSSID.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanLine,
    ::testing::Values(
        LineCase{"wpa2", Line("6", "HomeNet", "00:11:22:AA:BB:CC  81  11b/g/n  WPA2PSK/AES"), true,
                 "HomeNet", 6, 81, 10, 5, 8},
        LineCase{"lower_case_security",
                 Line(" 11", "Cafe Wifi", "0:1:2:3:4:5 40 11b/g wpa2psk/aes"), true, "Cafe Wifi",
                 11, 40, 1, 5, 8},
        LineCase{"open", Line("1", "Open", "00:11:22:33:44:55 10 11b NONE"), true, "Open", 1, 10, 2,
                 1, 1},
        LineCase{"wep", Line("3", "Old", "00:11:22:33:44:55 10 11g wep"), true, "Old", 3, 10, 0, 3,
                 2},
        LineCase{"open_alone_is_unparsable", Line("4", "X", "00:11:22:33:44:55 10 11b OPEN"), true,
                 "X", 4, 10, 2, 0, 0},
        LineCase{"essid_of_32", Line("5", std::string(32, 'e'), "00:11:22:33:44:55 9 11b NONE"),
                 true, "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", 5, 9, 2, 1, 1},
        LineCase{"blank_essid", Line("6", "", "00:11:22:33:44:55 50 11b/g NONE"), false, "", 0, 0,
                 0, 0, 0},
        LineCase{"line_of_31", std::string("6    Net") + std::string(23, ' '), false, "", 0, 0, 0,
                 0, 0},
        LineCase{"no_channel", Line("x", "Net", "00:11:22:33:44:55 50 11b/g NONE"), false, "", 0, 0,
                 0, 0, 0},
        LineCase{"truncated_info", Line("6", "Net", "00:11:22:33:44:55 50"), false, "", 0, 0, 0, 0,
                 0},
        LineCase{"bad_bssid", Line("6", "Net", "00:11:22:33:44 50 11b NONE"), false, "", 0, 0, 0, 0,
                 0},
        LineCase{"line_of_32_without_info", Line("6", "Net", "").substr(0, 32), false, "", 0, 0, 0,
                 0, 0},
        LineCase{"binary_essid", Line("2", std::string("a\0b", 3), "01:02:03:04:05:06 7 a NONE"),
                 true, "a", 2, 7, 3, 1, 1}),
    [](const ::testing::TestParamInfo<LineCase> &each) { return std::string(each.param.name); });

TEST(ScanTable, HeadersSkippedNetworksListedInOrder) {
    std::istringstream table(
        "header one\nheader two\n" + Line("6", "First", "00:11:22:33:44:55 81 11b/g/n NONE") +
        "\n" + Line("6", "", "00:11:22:33:44:56 81 11b/g/n NONE") + "\n" +
        Line("36", "Second", "00:11:22:33:44:57 20 11a/n WPA2PSK/TKIPAES") + "\n");
    // ReadScanTable appends to the list, so the head must first point at itself.
    TARN_WIRELESS_LINKS list{&list, &list};
    // The two header rows are skipped whatever they say, and the blank-ESSID row is dropped, which
    // leaves 2 networks in table order. "TKIPAES" gives 12.
    ASSERT_EQ(ReadScanTable(table, list), 2);
    const auto *first = tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(list.next);
    const auto *second = tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(list.next->next);
    EXPECT_STREQ(first->szEssid, "First");
    EXPECT_STREQ(second->szEssid, "Second");
    EXPECT_EQ(second->encrypt, 12);
    EXPECT_EQ(list.next->next->next, &list);
    // prev points at the last node, which shows the list is doubly linked and closed.
    EXPECT_EQ(list.prev, list.next->next);
    FreeNetworkList(list);
    // After freeing, the head is reset to an empty list, so it can be reused.
    EXPECT_EQ(list.next, &list);
    EXPECT_EQ(list.prev, &list);
}

TEST(ScanTable, HugeLineIsReadWithoutHarm) {
    // A 1 MiB tail after the security field still gives exactly one network.
    std::istringstream table("h\nh\n" + Line("6", "Big", "00:11:22:33:44:55 5 11b NONE ") +
                             std::string(1 << 20, 'z') + "\n");
    TARN_WIRELESS_LINKS list{&list, &list};
    EXPECT_EQ(ReadScanTable(table, list), 1);
    FreeNetworkList(list);
}

struct EnumCase {
    const char *text;
    int auth, encrypt, opmode, protocol;
};

class WifiEnums : public ::testing::TestWithParam<EnumCase> {};

// Each text goes through all four parsers. A text a parser does not know gives 0, except opmode,
// which gives 7.
TEST_P(WifiEnums, ParseTables) {
    const EnumCase &c = GetParam();
    EXPECT_EQ(TARNWirelessAuthParse(c.text), c.auth);
    EXPECT_EQ(TARNWirelessEncryptParse(c.text), c.encrypt);
    EXPECT_EQ(TARNWirelessOpmodeParse(c.text), c.opmode);
    EXPECT_EQ(TARNWirelessProtocolParse(c.text), c.protocol);
}

// "wpa1wpa2psk" gives auth 5 and "AutoWep" gives 3. "tkip aes" gives 12. "INFRA" gives 2 and
// "adhoc" gives 1. For protocol, "b/g/n" gives 10, "11b/n" gives 12, and "11g" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, WifiEnums,
    ::testing::Values(EnumCase{"wpa1wpa2psk", 5, 0, 7, 0}, EnumCase{"AutoWep", 3, 0, 7, 0},
                      EnumCase{"tkip aes", 0, 12, 7, 0}, EnumCase{"INFRA", 0, 0, 2, 0},
                      EnumCase{"adhoc", 0, 0, 1, 0}, EnumCase{"b/g/n", 0, 0, 7, 10},
                      EnumCase{"11b/n", 0, 0, 7, 12}, EnumCase{"11g", 0, 0, 7, 0},
                      EnumCase{"word", 0, 0, 7, 0}));

// Out-of-range values print "unknown" or "Unknown". A second argument of 1 prints CCMP where 0
// prints AES. Every listed protocol survives print then parse.
TEST(WifiEnums, PrintedTexts) {
    EXPECT_STREQ(TARNWirelessAuthStringGet(5), "WPA2PSK");
    EXPECT_STREQ(TARNWirelessAuthStringGet(9), "unknown");
    EXPECT_STREQ(TARNWirelessEncryptStringGet(12, 1), "TKIP CCMP");
    EXPECT_STREQ(TARNWirelessEncryptStringGet(8, 0), "AES");
    EXPECT_STREQ(TARNWirelessEncryptStringGet(3, 0), "unknown");
    EXPECT_STREQ(TARNWirelessOpmodeStringGet(5), "Secondeary");
    EXPECT_STREQ(TARNWirelessOpmodeStringGet(7), "Unknown");
    EXPECT_STREQ(TARNWirelessOpmodeStringGet(-1), "Unknown");
    EXPECT_STREQ(TARNWirelessProtocolStringGet(13), "unknown");
    for (int protocol : {0, 1, 2, 3, 9, 10, 12}) {
        EXPECT_EQ(TARNWirelessProtocolParse(TARNWirelessProtocolStringGet(protocol)), protocol);
    }
}

TEST(WifiBssid, ParseAndPrint) {
    unsigned char bssid[6] = {};
    // Leading spaces and one-digit groups are accepted. The group "100" is stored as 00, as the
    // printed result shows.
    ASSERT_EQ(TARNWirelessBssidParse("  0:1a:2B:ff:100:5", bssid), 0);
    // 18 bytes hold the 17 characters of a BSSID plus the terminating NUL.
    char text[18];
    EXPECT_STREQ(TARNWirelessBssidStringGet(bssid, text, sizeof text), "00:1A:2B:FF:00:05");
    ASSERT_EQ(TARNWirelessBssidParse("00:00:00:00:00:00", bssid), 0);
    EXPECT_STREQ(TARNWirelessBssidStringGet(bssid, text, sizeof text), "00:00:00:00:00:00");
    // These are refused: empty text, five groups, non-hex digits, and dashes instead of colons.
    for (const char *bad : {"", "00:11:22:33:44", "00:11:22:33:44:gg", "00-11-22-33-44-55"}) {
        EXPECT_EQ(TARNWirelessBssidParse(bad, bssid), -1) << bad;
    }
}

} // namespace
