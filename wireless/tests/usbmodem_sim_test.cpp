// SIM operations against the fake modem: what is sent, what is refused, what is returned.
#include "modem_fixture.h"

using tarnsim::ModemVendor;
using tarnsim::SimState;
using tarnwireless_test::TakeSyslog;

namespace {

// Checks PIN and PUK handling over the fake modem, whose default SIM asks for PIN 1234 with three
// tries and takes PUK 12345678 with ten. The results follow one scheme: 0 done, -2 code rejected
// by the SIM, -1 refused before sending or no answer. Also covered are vendor quoting of the PIN,
// lock changes that match the current state, malformed codes and keeping the PIN out of the log.
TEST_F(ModemTest, PinUnlockRightAndWrong) {
    PlugInited(tarnsim::ModemScript{});
    EXPECT_EQ(modem->PINGetAttemptRemain(), 3);
    EXPECT_EQ(modem->PINUnlock("9999"), -2);
    EXPECT_EQ(modem->PINGetAttemptRemain(), 2);
    EXPECT_EQ(modem->PINUnlock("1234"), 0);
    bool err = false;
    EXPECT_EQ(modem->GetPINStatus(err), "ready");
    EXPECT_TRUE(modem->IsPINReady(err));
    // A successful unlock also clears the new-plug-in flag.
    EXPECT_FALSE(modem->IsNewPlugIn());
}

TEST_F(ModemTest, PukUnlockAfterThreeWrongPins) {
    PlugInited(tarnsim::ModemScript{});
    // Three wrong PINs use up all three tries and put the SIM into PUK state.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modem->PINUnlock("0000"), -2);
    }
    bool err = false;
    EXPECT_EQ(modem->GetPINStatus(err), "puk_protect");
    EXPECT_EQ(modem->PUKGetAttemptRemain(), 10);
    EXPECT_EQ(modem->PUKSet("11111111", "4321"), -2);
    EXPECT_EQ(modem->PUKGetAttemptRemain(), 9);
    EXPECT_EQ(modem->PUKSet("12345678", "4321"), 0);
    EXPECT_EQ(modem->GetPINStatus(err), "ready");
    EXPECT_EQ(fake->state().pin, "4321");
}

TEST_F(ModemTest, PukRefusedUnlessTheSimAsksForIt) {
    PlugInited(tarnsim::ModemScript{});
    // The default SIM asks for a PIN, not a PUK, so PUKSet refuses with -1 and sends nothing.
    EXPECT_EQ(modem->PUKSet("12345678", "4321"), -1);
    EXPECT_EQ(fake->transcript().find("AT+CPIN=12345678"), std::string::npos);
}

TEST_F(ModemTest, ReadySimGetsNoPin) {
    PlugInited(ReadySim());
    // A SIM that is already ready counts as unlocked without the PIN being sent.
    EXPECT_EQ(modem->PINUnlock("1234"), 0);
    EXPECT_EQ(fake->transcript().find("AT+CPIN=1234"), std::string::npos);
}

TEST_F(ModemTest, VendorPinCommands) {
    // Only DLink puts the PIN in quotes; each vendor starts with three PIN tries.
    struct Case {
        ModemVendor vendor;
        const char *id;
        const char *sent;
        int pinTries;
    } cases[] = {
        {ModemVendor::Generic, "", "AT+CPIN=1234\r", 3},
        {ModemVendor::DLink, "2001", "AT+CPIN=\"1234\"\r", 3},
        {ModemVendor::Huawei, "12d1", "AT+CPIN=1234\r", 3},
    };
    for (const Case &c : cases) {
        tarnsim::ModemScript script;
        script.vendor = c.vendor;
        PlugInited(script, c.id);
        EXPECT_EQ(modem->PINGetAttemptRemain(), c.pinTries) << c.id;
        EXPECT_EQ(modem->PINUnlock("1234"), 0) << c.id;
        EXPECT_NE(fake->transcript().find(c.sent), std::string::npos) << fake->transcript();
        TearDown();
    }
}

TEST_F(ModemTest, ReplyWithOkAndErrorIsARejection) {
    tarnsim::ModemScript script;
    // An ERROR anywhere in the answer counts as a rejection, even after an OK.
    script.replies["AT+CPIN=1234"] = "\r\nOK\r\n\r\nERROR\r\n";
    PlugInited(script);
    EXPECT_EQ(modem->PINUnlock("1234"), -2);
}

TEST_F(ModemTest, LockAlreadyInTheRequestedStateSendsNothing) {
    tarnsim::ModemScript script = ReadySim();
    script.pinLock = true;
    PlugInited(script);
    // The lock is already on, so no lock command is sent; PINSet then turns it off with the old
    // PIN, changes the PIN, and a wrong old PIN gives -2.
    EXPECT_EQ(modem->ChangePINEnable("1234", true), 0);
    EXPECT_EQ(fake->transcript().find("AT+CLCK=\"SC\",1"), std::string::npos);
    EXPECT_EQ(modem->PINSet("1234", "", false), 0);
    EXPECT_NE(fake->transcript().find("AT+CLCK=\"SC\",0,\"1234\"\r"), std::string::npos);
    EXPECT_FALSE(fake->state().pinLock);
    EXPECT_EQ(modem->PINSet("1234", "5678", false), 0);
    EXPECT_EQ(fake->state().pin, "5678");
    EXPECT_EQ(modem->PINSet("1111", "2222", true), -2);
}

TEST_F(ModemTest, CodesThatAreNotFourToEightDigitsNeverReachTheLine) {
    tarnsim::ModemScript script;
    script.sim = SimState::Puk;
    PlugInited(script);
    // Too short, too long, a letter, a line break carrying a second command, a quote, a space and
    // a semicolon: each must be refused with -1 by every call.
    const char *bad[] = {"",       "123",   "123456789",   "12a4", "1234\r\nAT+CFUN=0",
                         "1234\"", "12 34", "1234;AT+CLCK"};
    for (const char *code : bad) {
        EXPECT_EQ(modem->PINUnlock(code), -1) << code;
        EXPECT_EQ(modem->PUKSet(code, "1234"), -1) << code;
        EXPECT_EQ(modem->PUKSet("12345678", code), -1) << code;
        EXPECT_EQ(modem->PINSet(code, "", true), -1) << code;
    }
    std::string sent = fake->transcript();
    EXPECT_EQ(sent.find("AT+CPIN="), std::string::npos) << sent;
    EXPECT_EQ(sent.find("AT+CLCK=\"SC\",1"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("AT+CFUN=0"), std::string::npos) << sent;
    // The PUK counter is still 10, which shows that no PUK reached the SIM although the SIM asks
    // for one.
    EXPECT_EQ(fake->state().pukAttempts, 10);
}

TEST_F(ModemTest, PinNeverReachesTheLog) {
    tarnsim::ModemScript script;
    // Silence on the PIN command forces the no-answer log line, which must show the command
    // masked.
    script.silent.insert("AT+CPIN=");
    PlugInited(script);
    EXPECT_EQ(modem->PINUnlock("8642"), -1);
    std::string log = TakeSyslog();
    EXPECT_NE(log.find("No respond on modem cmd AT+CPIN=***"), std::string::npos) << log;
    EXPECT_EQ(log.find("8642"), std::string::npos) << log;
}

} // namespace
