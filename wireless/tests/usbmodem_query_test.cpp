// Queries and the command channel against the fake modem: signal, operator, APN, identity,
// time windows, long, silent and vanishing answers.
#include "modem_fixture.h"

#include <chrono>
#include <string>
#include <thread>

using tarnsim::SimState;
using tarnwireless_test::TakeSyslog;

namespace {

// Checks over the fake modem that queries wait for a ready SIM, how raw RSSI becomes a percentage
// and that an IMSI must be digits. It also checks how ModemCmd copes with its one-second reply
// window, a modem without echo, silence, an answer longer than its buffer, binary bytes and a line
// that disappears mid-dialogue.
TEST_F(ModemTest, SignalQualityFromRawRssi) {
    // The expected values fit rssi × 100 / 31 rounded down: 15 gives 1500 / 31 = 48 and 1 gives 3.
    // 99 reads as 0 without error, while 32, outside 0 to 31, sets err.
    struct Case {
        int rssi;
        int quality;
        bool err;
    } cases[] = {{99, 0, false},  {32, 0, true}, {31, 100, false},
                 {15, 48, false}, {1, 3, false}, {0, 0, false}};
    PlugInited(ReadySim());
    for (const Case &c : cases) {
        fake->update([&](tarnsim::ModemScript &s) { s.rssi = c.rssi; });
        bool err = false;
        EXPECT_EQ(modem->GetSignalQuality(err), c.quality) << c.rssi;
        EXPECT_EQ(err, c.err) << c.rssi;
    }
}

TEST_F(ModemTest, NotReadySimAnswersWithoutQueries) {
    // The default script's SIM is not ready, so signal and operator come back empty without err
    // and without any AT+CSQ or AT+COPS on the line, while GetIMSI does set err.
    PlugInited(tarnsim::ModemScript{});
    bool err = false;
    EXPECT_EQ(modem->GetSignalQuality(err), 0);
    EXPECT_EQ(modem->GetDefaultISP(err), "");
    EXPECT_FALSE(err);
    modem->GetIMSI(err);
    EXPECT_TRUE(err);
    EXPECT_EQ(fake->transcript().find("AT+CSQ"), std::string::npos);
    EXPECT_EQ(fake->transcript().find("AT+COPS"), std::string::npos);
}

TEST_F(ModemTest, OperatorApnIdentityAndRoaming) {
    PlugInited(ReadySim());
    bool err = false;
    EXPECT_EQ(modem->GetDefaultISP(err), "Tarn Mobile");
    EXPECT_EQ(modem->GetDefaultAPN(err), "internet.tarn");
    EXPECT_EQ(modem->GetIMSI(err), "001010123456789");
    EXPECT_EQ(modem->GetVendorName(err), "TarnTel");
    EXPECT_EQ(modem->GetProductName(err), "TM-3G");
    EXPECT_EQ(modem->GetRoaming(err), "false") << "not connected: never roaming";
    EXPECT_FALSE(err);
    EXPECT_EQ(modem->GetPINEnable(), 1);
}

TEST_F(ModemTest, ImsiThatIsNotDigitsIsRefused) {
    tarnsim::ModemScript script = ReadySim();
    // A path-like IMSI must come back empty with err set.
    script.imsi = "../../etc/passwd";
    PlugInited(script);
    bool err = false;
    EXPECT_EQ(modem->GetIMSI(err), "");
    EXPECT_TRUE(err);
}

TEST_F(ModemTest, ReplyWindowOfOneSecond) {
    // 700 ms falls inside the one-second window; 1400 ms does not, so ModemCmd returns -1 and
    // leaves the reply empty.
    struct Case {
        int delayMs;
        int result;
    } cases[] = {{700, 0}, {1400, -1}};
    PlugInited(ReadySim());
    for (const Case &c : cases) {
        fake->update([&](tarnsim::ModemScript &s) { s.delayMs["AT+CGMI"] = c.delayMs; });
        std::string reply;
        EXPECT_EQ(modem->ModemCmd("AT+CGMI", reply), c.result) << c.delayMs;
        EXPECT_EQ(reply.empty(), c.result != 0) << reply;
    }
    // The delays are cleared, but the 1400 ms answer to AT+CGMI is still due and lands during the
    // sleep below.
    fake->update([](tarnsim::ModemScript &s) { s.delayMs.clear(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the late answer arrives
    std::string reply;
    EXPECT_EQ(modem->ModemCmd("AT+CGMM", reply), 0);
    EXPECT_EQ(reply, "TM-3G\nOK\n") << "the late answer was drained first";
}

TEST_F(ModemTest, EchoOffAndSilentAnswers) {
    tarnsim::ModemScript script = ReadySim();
    // With echo off there is no command line to drop, yet the cleaned reply must be the same.
    script.echo = false;
    script.silent.insert("AT+CSQ");
    PlugInited(script);
    std::string reply;
    EXPECT_EQ(modem->ModemCmd("AT+CGMM", reply), 0);
    EXPECT_EQ(reply, "TM-3G\nOK\n");
    reply.clear();
    EXPECT_EQ(modem->ModemCmd("AT+CSQ", reply), -1);
    EXPECT_NE(TakeSyslog().find("No respond on modem cmd AT+CSQ"), std::string::npos);
}

TEST_F(ModemTest, AnswerLongerThanTheBufferIsCutAndDrained) {
    tarnsim::ModemScript script = ReadySim();
    // 3000 bytes cannot fit one read; the next command getting its own answer shows that the rest
    // was discarded.
    script.replies["AT+CGMM"] = "\r\n" + std::string(3000, 'M') + "\r\n\r\nOK\r\n";
    PlugInited(script);
    std::string reply;
    EXPECT_EQ(modem->ModemCmd("AT+CGMM", reply), 0);
    EXPECT_EQ(reply, "") << "the cut line has no end and is not used";
    reply.clear();
    EXPECT_EQ(modem->ModemCmd("AT+CGMI", reply), 0);
    EXPECT_EQ(reply, "TarnTel\nOK\n");
}

TEST_F(ModemTest, BinaryAnswersAreHarmless) {
    tarnsim::ModemScript script = ReadySim();
    // The explicit length keeps the embedded NUL byte in the reply.
    script.replies["AT+CSQ"] = std::string("\r\n+CSQ: \x00\xff\x01,99\r\n\r\nOK\r\n", 21);
    script.replies["AT+COPS?"] = "\r\n+COPS: 0,0,\"unterminated\r\n";
    PlugInited(script);
    bool err = false;
    EXPECT_EQ(modem->GetSignalQuality(err), 0);
    EXPECT_FALSE(err);
    // An unclosed quote takes the operator name to the line end, line feed included.
    EXPECT_EQ(modem->GetDefaultISP(err), "unterminated\n");
}

TEST_F(ModemTest, LineThatVanishesMidDialogue) {
    tarnsim::ModemScript script = ReadySim();
    script.vanishOn.insert("AT+CSQ");
    PlugInited(script);
    bool err = false;
    EXPECT_EQ(modem->GetSignalQuality(err), 0);
    EXPECT_TRUE(err);
    // After the line vanishes, the SIM status update fails and the SIM reads as absent.
    EXPECT_EQ(modem->UpdateSIMStatus(), -1);
    EXPECT_EQ(modem->GetPINStatus(err), "no_sim");
}

TEST_F(ModemTest, HuaweiReportsAlreadyOffGetNoSetCommand) {
    tarnsim::ModemScript script = ReadySim();
    script.vendor = tarnsim::ModemVendor::Huawei;
    script.curc = 0;
    PlugInited(script, "12d1");
    // With reports already off, the Huawei path only queries; turning them on does reach the fake.
    EXPECT_EQ(modem->SetUnsolicitedReports(false), 0);
    EXPECT_EQ(fake->transcript().find("AT^CURC="), std::string::npos);
    EXPECT_EQ(modem->SetUnsolicitedReports(true), 0);
    EXPECT_EQ(fake->state().curc, 1);
}

} // namespace
