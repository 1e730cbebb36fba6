// Reply parsers of the command sets, as tables of cleaned replies.
#include <gtest/gtest.h>

#include <memory>

#include "tarnwireless/usbmodem_atif.h"

using tarnwireless::usbmodem_lib::USBModem_ATIF;

namespace {

// An empty or unrecognised vendor id gives the generic command set.
std::unique_ptr<USBModem_ATIF> Atif(const std::string &vendor) {
    return std::unique_ptr<USBModem_ATIF>(USBModem_ATIF::CreateATIF(vendor));
}

struct SimCase {
    const char *reply;
    int status;
};

// The expected numbers follow the SIM_STATUS enum: READY 0, PIN 1, PUK and PUK2 2, busy 3, any CME
// error or failure 4, and anything else, including an empty reply, 5.
TEST(ATIFParser, SimStatusMarkersInOrder) {
    const SimCase cases[] = {
        {"+CPIN: READY\nOK\n", 0},    {"+CPIN: SIM PIN\nOK\n", 1},    {"+CPIN: SIM PUK\nOK\n", 2},
        {"+CPIN: SIM PUK2\nOK\n", 2}, {"+CME ERROR: SIM BUSY\n", 3},  {"+CME ERROR: 10\n", 4},
        {"SIM failure\n", 4},         {"+CPIN: PH-NET PIN\nOK\n", 5}, {"", 5},
    };
    auto atif = Atif("");
    for (const SimCase &c : cases) {
        EXPECT_EQ(atif->ParseRetStringQuarySIMStatus(c.reply), c.status) << c.reply;
    }
}

// A reply passes only with OK and no ERROR anywhere in it, so "OK\nERROR\n" fails, and so does an
// empty reply.
TEST(ATIFParser, IsOKNeedsOKWithoutError) {
    auto atif = Atif("");
    EXPECT_EQ(atif->ParseRetStringIsOK("OK\n"), 0);
    EXPECT_EQ(atif->ParseRetStringIsOK("+CSQ: 1,2\nOK\n"), 0);
    EXPECT_EQ(atif->ParseRetStringIsOK("OK\nERROR\n"), -1);
    EXPECT_EQ(atif->ParseRetStringIsOK("+CME ERROR: 16\n"), -1);
    EXPECT_EQ(atif->ParseRetStringIsOK(""), -1);
}

struct FieldCase {
    const char *vendor;
    const char *reply;
    // A pointer to a virtual member still dispatches through the object, so a vendor's override
    // runs when called on its command set.
    int (USBModem_ATIF::*parse)(const std::string &, std::string &);
    int result;
    const char *out;
};

TEST(ATIFParser, FieldParsersPerVendor) {
    using A = USBModem_ATIF;
    // Each field keeps its leading blank: in "+CSQ: 17,99" the first comma-separated field after
    // ":" is " 17". For roaming, status 5 gives "true", 1 gives "false" and a missing field gives
    // -1. In Huawei's "^CPIN: SIM PIN,3,10,..." the PIN count is field 2 ("3") and the PUK count
    // is field 3 ("10").
    const FieldCase cases[] = {
        {"", "+CSQ: 17,99\nOK\n", &A::ParseRetStringGetRSSI, 0, " 17"},
        {"", "+CREG: 0,5\nOK\n", &A::ParseRetStringGetRoaming, 0, "true"},
        {"", "+CREG: 0,1\nOK\n", &A::ParseRetStringGetRoaming, 0, "false"},
        {"", "+CREG: 0\nOK\n", &A::ParseRetStringGetRoaming, -1, ""},
        {"", "+EPINC: 3,2,10,10\nOK\n", &A::ParseRetStringPINRemainAttempt, 0, " 3"},
        {"", "+EPINC: 3,2,10,10\nOK\n", &A::ParseRetStringPUKRemainAttempt, 0, "10"},
        {"12d1", "^CPIN: SIM PIN,3,10,3,10,3\nOK\n", &A::ParseRetStringPINRemainAttempt, 0, "3"},
        {"12d1", "^CPIN: SIM PIN,3,10,3,10,3\nOK\n", &A::ParseRetStringPUKRemainAttempt, 0, "10"},
        {"2001", "+EPINC: 2,1,9,10\nOK\n", &A::ParseRetStringPINRemainAttempt, 0, " 2"},
        {"", "+COPS: 0,0,\"Tarn Mobile\",2\nOK\n", &A::ParseRetStringDefaultISP, 0, "Tarn Mobile"},
        {"", "+COPS: 0\nOK\n", &A::ParseRetStringDefaultISP, -1, ""},
        {"", "+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0\nOK\n", &A::ParseRetStringDefaultAPN,
         0, "internet"},
        {"", "+CSQ: 17,99\nERROR\n", &A::ParseRetStringGetRSSI, -1, ""},
        {"", "", &A::ParseRetStringGetRSSI, -1, ""},
        {"", "17,99\nOK\n", &A::ParseRetStringGetRSSI, -1, ""},
        {"", "001010123456789\nOK\n", &A::ParseRetStringDefaultFormat, 0, "001010123456789"},
        {"", "+CGMM: E3372\nOK\n", &A::ParseRetStringDefaultFormat, 0, " E3372"},
        {"", "ERROR\n", &A::ParseRetStringDefaultFormat, -1, ""},
        {"", "", &A::ParseRetStringDefaultFormat, -1, ""},
    };
    // Each row gets a fresh command set because rows mix vendors, and out starts empty, so a
    // failing parse must leave it empty.
    for (const FieldCase &c : cases) {
        auto atif = Atif(c.vendor);
        std::string out;
        EXPECT_EQ(((*atif).*c.parse)(c.reply, out), c.result) << c.vendor << " " << c.reply;
        EXPECT_EQ(out, c.out) << c.vendor << " " << c.reply;
    }
}

// "ffff" is not in the vendor table, so it gets the generic texts. D-Link quotes the PIN and PUK,
// Huawei uses ^CPIN? and ^CURC, and the generic set has no unsolicited-report query, so its text
// is empty.
TEST(ATIFParser, VendorCommandTexts) {
    auto generic = Atif("ffff");
    auto huawei = Atif("12d1");
    auto dlink = Atif("2001");
    EXPECT_EQ(generic->GetATCommandSetSIMPIN("1234"), "AT+CPIN=1234");
    EXPECT_EQ(dlink->GetATCommandSetSIMPIN("1234"), "AT+CPIN=\"1234\"");
    EXPECT_EQ(huawei->GetATCommandSetSIMPIN("1234"), "AT+CPIN=1234");
    EXPECT_EQ(generic->GetATCommandSetSIMPUK("12345678", "1234"), "AT+CPIN=12345678,1234");
    EXPECT_EQ(dlink->GetATCommandSetSIMPUK("12345678", "1234"), "AT+CPIN=\"12345678\",\"1234\"");
    EXPECT_EQ(generic->GetATCommandPINPUKAttempt(), "AT+EPINC?");
    EXPECT_EQ(huawei->GetATCommandPINPUKAttempt(), "AT^CPIN?");
    EXPECT_EQ(generic->GetATCommandGetUnsolicitedReports(), "");
    EXPECT_EQ(huawei->GetATCommandGetUnsolicitedReports(), "AT^CURC?");
    EXPECT_EQ(huawei->GetATCommandSetUnsolicitedReports(false), "AT^CURC=0");
    EXPECT_EQ(generic->GetATCommandChangePINCode("1111", "2222"),
              "AT+CPWD=\"SC\",\"1111\",\"2222\"");
    EXPECT_EQ(generic->GetATCommandChangePINEnable("1", "1111"), "AT+CLCK=\"SC\",1,\"1111\"");
}

} // namespace
