// The modem service on a private bus: the wire names through gdbus and busctl, the client's
// codes, the convenience calls, the texts and the command-line client.
#include "child_process.h"
#include "modem_fixture.h"

#include <chrono>
#include <json/json.h>
#include <sstream>
#include <thread>

#include "tarnwireless/dbus_client.h"
#include "tarnwireless/usbmodem_ui.h"

using tarnwireless::dbus::USBModemClient;
using tarnwireless_test::BuildProgram;
using tarnwireless_test::ChildProcess;
using tarnwireless_test::PrivateBus;
using tarnwireless_test::RunCommand;
namespace ui = tarnwireless::usbmodem_ui;

namespace {

// Prefix of the service's error names as gdbus prints them; the tests append the code part, e.g.
// "CodeMinus1" for -1 or "Code2" for 2, and then ": " and the message.
const std::string kError = "org.freedesktop.DBus.GLib.UnmappedError.GTypePrivateDependantsArray.";

class BusTest : public ModemTest {
  protected:
    void SetUp() override {
        // ModemTest::SetUp skips outside the private appliance; then no bus is made, and the
        // resets in TearDown act on empty pointers and do nothing.
        ModemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        bus = std::make_unique<PrivateBus>();
    }
    void TearDown() override {
        // The host goes first, while its bus daemon still runs; the bus destructor then also
        // unsets DBUS_SESSION_BUS_ADDRESS before ModemTest removes the modem and its information
        // file.
        host.reset();
        bus.reset();
        ModemTest::TearDown();
    }

    /* Starts the service host and waits until it lists the modem. */
    void StartService() {
        // The host is forked after PrivateBus has set DBUS_SESSION_BUS_ADDRESS, so it inherits the
        // private bus address.
        host = std::make_unique<ChildProcess>(
            std::vector<std::string>{BuildProgram("sim_usbmodem_host")});
        std::string list;
        // Up to 300 rounds of 100 ms, about 30 seconds; a fresh client each round, since the
        // service may not be on the bus yet; the loop ends once the list is exactly the one modem
        // line.
        for (int wait = 0; wait < 300 && list != "usbmodem100\n"; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            USBModemClient client;
            list.clear();
            if (client.IsServerReady()) {
                client.GetUSBModemList(list);
            }
        }
        // A fatal failure if the wait ran out; callers wrap this in ASSERT_NO_FATAL_FAILURE so the
        // test stops there.
        ASSERT_EQ(list, "usbmodem100\n");
    }

    // Calls a service method by its wire name on object path "/" through the gdbus command line,
    // with the arguments in gdbus text form, and returns the exit status and the merged output.
    tarnwireless_test::CommandResult Gdbus(const std::string &method,
                                           const std::vector<std::string> &args) {
        std::vector<std::string> argv{"/usr/bin/gdbus", "call",
                                      "--address",      bus->address(),
                                      "--dest",         "com.tarnovel.usbmodem",
                                      "--object-path",  "/",
                                      "--method",       "com.tarnovel.usbmodem." + method};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv);
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<ChildProcess> host;
};

// The bus is up but no host is started, so nothing answers: each convenience call gives 0 or an
// empty string and leaves the list untouched.
TEST_F(BusTest, WithoutTheServiceEveryConvenienceCallIsANoOp) {
    std::vector<std::string> ids;
    EXPECT_EQ(ui::GetUSBModemList(ids), 0);
    EXPECT_EQ(ui::GetUSBModemIfList(ids), 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(ui::GetUSBModem("usbmodem100"), "");
    EXPECT_EQ(ui::GetProfile("usbmodem100"), "");
    EXPECT_EQ(ui::SetProfile("usbmodem100", "apn=x\n"), 0);
    EXPECT_EQ(ui::SetPIN("usbmodem100", "1234", "", true), 0);
    EXPECT_EQ(ui::UnlockPIN("usbmodem100", "12345678", "1234"), 0);
    EXPECT_EQ(ui::UnlockSIM("usbmodem100", "1234"), 0);
    EXPECT_EQ(ui::Connect("usbmodem100"), 0);
    EXPECT_EQ(ui::Disconnect("usbmodem100"), 0);
    // usbmodemctl exits with 3 when it cannot reach the service.
    EXPECT_EQ(RunCommand({BuildProgram("usbmodemctl"), "list"}).status, 3);
}

TEST_F(BusTest, WireNamesAndSignatures) {
    Plug(tarnsim::ModemScript{});
    ASSERT_NO_FATAL_FAILURE(StartService());
    auto introspect =
        RunCommand({"/usr/bin/busctl", "--address=" + bus->address(), "introspect", "--no-pager",
                    "com.tarnovel.usbmodem", "/", "com.tarnovel.usbmodem"});
    ASSERT_EQ(introspect.status, 0) << introspect.out;
    // Each row holds the member name as busctl prints it (with a leading dot), the input signature
    // and the output signature; "-" is what busctl prints for none.
    const char *expected[][3] = {
        {".Connect", "s", "-"},           {".Disconnect", "s", "-"},
        {".GetProfile", "s", "s"},        {".GetUSBModem", "s", "s"},
        {".GetUSBModemIfList", "-", "s"}, {".GetUSBModemList", "-", "s"},
        {".SetPIN", "sssb", "-"},         {".SetProfile", "ss", "-"},
        {".UnlockPIN", "sss", "-"},       {".UnlockSIM", "ss", "-"},
    };
    for (const auto &method : expected) {
        // The trailing space keeps ".GetUSBModem " from matching inside ".GetUSBModemList" or
        // ".GetUSBModemIfList".
        std::string::size_type at = introspect.out.find(std::string(method[0]) + " ");
        ASSERT_NE(at, std::string::npos) << method[0] << introspect.out;
        // The member's own line only; the signatures are looked for with spaces on both sides, so
        // " s " cannot match inside " sss ".
        std::string line = introspect.out.substr(at, introspect.out.find('\n', at) - at);
        EXPECT_NE(line.find(std::string(" ") + method[1] + " "), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(" ") + method[2] + " "), std::string::npos) << line;
    }
    auto list = Gdbus("GetUSBModemList", {});
    // gdbus prints the reply as a one-element tuple with the newline escaped.
    EXPECT_EQ(list.out, "('usbmodem100\\n',)\n");
    auto ifs = Gdbus("GetUSBModemIfList", {});
    EXPECT_EQ(ifs.out, "('\\n',)\n") << "a modem without link gives an empty line";
}

TEST_F(BusTest, ErrorNamesCodesAndTexts) {
    Plug(tarnsim::ModemScript{});
    ASSERT_NO_FATAL_FAILURE(StartService());
    // gdbus reads "true" as the boolean of the sssb signature.
    auto missing = Gdbus("SetPIN", {"usbmodem9", "1234", "5678", "true"});
    EXPECT_NE(missing.status, 0);
    // An unknown modem id comes back as code -1 in the error name.
    EXPECT_NE(missing.out.find(kError + "CodeMinus1: USBModem [usbmodem9] not found"),
              std::string::npos)
        << missing.out;
    auto rejected = Gdbus("UnlockSIM", {"usbmodem100", "9999"});
    // A wrong PIN comes back as code 2.
    EXPECT_NE(rejected.out.find(kError + "Code2: Failed to unlock PIN [usbmodem100]"),
              std::string::npos)
        << rejected.out;

    USBModemClient client;
    // Through the client, code -1 arrives as -1 and code 2 as -2.
    EXPECT_EQ(client.SetPIN("usbmodem9", "1234", "5678", true), -1);
    EXPECT_EQ(client.UnlockSIM("usbmodem100", "9999"), -2);
    EXPECT_EQ(client.UnlockSIM("usbmodem100", "12\"34"), -1) << "refused before the line";
    // An empty id and a 100000-character id are refused with -1 as well.
    EXPECT_EQ(client.UnlockSIM("", "1234"), -1);
    EXPECT_EQ(client.UnlockSIM(std::string(100000, 'u'), "1234"), -1);
    EXPECT_EQ(fake->state().pinAttempts, 1);
    // The client reports success as 0, while the convenience call reports it as 1; 0 from the
    // convenience calls is what the no-service test sees.
    EXPECT_EQ(client.UnlockSIM("usbmodem100", "1234"), 0);
    EXPECT_EQ(ui::UnlockSIM("usbmodem100", "1234"), 1);
}

TEST_F(BusTest, ModemTextIsTheFixedJsonLayout) {
    Plug(ReadySim());
    ASSERT_NO_FATAL_FAILURE(StartService());
    USBModemClient client;
    // A space does not end a value: the whole first line after "pass=" is the password, backslash
    // included, and "user=tarn" sets a second key.
    EXPECT_EQ(client.SetProfile("usbmodem100", "pass=back\\slash number=5\nuser=tarn\n"), 0);
    std::string profile;
    for (int wait = 0; wait < 50 && profile.find("tarn") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(client.GetProfile("usbmodem100", profile), 0);
    }
    // Keys in a fixed order, one per tab-indented line; the single backslash of the password
    // appears doubled as JSON requires, and roaming and default_gw are JSON booleans.
    EXPECT_EQ(profile, "{\n\t\"location\": \"\",\n\t\"isp\": \"Tarn Mobile - internet.tarn\",\n"
                       "\t\"apn\": \"internet.tarn\",\n\t\"number\": \"*99#\",\n"
                       "\t\"user\": \"tarn\",\n\t\"pass\": \"back\\\\slash number=5\",\n"
                       "\t\"roaming\": false,\n\t\"default_gw\": false\n}\n");
    std::string text;
    ASSERT_EQ(client.GetUSBModem("usbmodem100", text), 0);
    Json::Value answer;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(text);
    // Parsing checks the values whatever the spacing; the rfind at position 0 then checks that the
    // text starts with these exact bytes.
    ASSERT_TRUE(Json::parseFromStream(reader, in, &answer, &errors)) << errors << text;
    EXPECT_EQ(answer["id"].asString(), "usbmodem100");
    EXPECT_EQ(answer["signal"].asInt(), 54);
    EXPECT_EQ(answer["carrier"].asString(), "Tarn Mobile");
    EXPECT_EQ(answer["sim_status"].asString(), "ready");
    EXPECT_EQ(answer["net_status"].asString(), "disconnected");
    EXPECT_TRUE(answer["pin_protected"].asBool());
    EXPECT_EQ(answer["pin_remains"].asInt(), 3);
    EXPECT_EQ(answer["profile"]["pass"].asString(), "back\\slash number=5");
    EXPECT_EQ(text.rfind("{\n\t\"id\": \"usbmodem100\",\n\t\"product\": \"TM-3G\",\n", 0), 0u);
}

// usbmodemctl exit codes seen here: 0 on success, 1 when the call fails, 2 for an unknown command.
TEST_F(BusTest, CommandLineClient) {
    Plug(tarnsim::ModemScript{});
    ASSERT_NO_FATAL_FAILURE(StartService());
    const std::string ctl = BuildProgram("usbmodemctl");
    auto list = RunCommand({ctl, "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "usbmodem100\n");
    EXPECT_EQ(RunCommand({ctl, "unlock", "usbmodem100", "0000"}).status, 1);
    // A PIN carrying CR LF and an AT command fails with 1, and the end of the test checks that the
    // command never reached the modem.
    EXPECT_EQ(RunCommand({ctl, "unlock", "usbmodem100", "1234\r\nAT+CFUN=0"}).status, 1);
    EXPECT_EQ(RunCommand({ctl, "unlock", "usbmodem100", "1234"}).status, 0);
    // Only after the successful unlock does the status show the SIM as ready.
    auto status = RunCommand({ctl, "status", "usbmodem100"});
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.out.find("\"sim_status\": \"ready\""), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"signal\": 54"), std::string::npos) << status.out;
    EXPECT_EQ(RunCommand({ctl, "bogus"}).status, 2);
    EXPECT_EQ(fake->transcript().find("AT+CFUN=0"), std::string::npos);
}

} // namespace
