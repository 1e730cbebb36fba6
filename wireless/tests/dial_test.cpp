// Dial-up end to end in the private network namespace: the stand-in dialer brings up ppp100
// towards a far namespace; the old default route leads to a near one. Pings prove the path.
#include "child_process.h"
#include "modem_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using tarnwireless_test::BuildProgram;
using tarnwireless_test::ReadFile;
using tarnwireless_test::RunCommand;
using tarnwireless_test::WriteFile;

namespace {

// Only reachable through ppp100 into the far namespace, while kNearHost is only reachable through
// eth0 and the old default route into the near one.
const std::string kFarHost = "203.0.113.9";
const std::string kNearHost = "198.51.100.9";
// The dialer leaves its arguments here; SetUp removes it, so its presence shows that a dial was
// started.
const std::string kArgsFile = "/tmp/fake_wvdial.args";

// A failed ip command fails fatally inside this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE
// so the test stops.
void Ip(const std::vector<std::string> &args) {
    std::vector<std::string> argv{"/usr/sbin/ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = RunCommand(argv);
    ASSERT_EQ(result.status, 0) << result.out;
}

bool Pings(const std::string &host) {
    // One echo request with a one-second wait; true only when a reply arrives.
    return RunCommand({"/usr/bin/ping", "-c1", "-W1", "-n", "-q", host}).status == 0;
}

/* The interface of the default route, from the kernel's table. */
std::string DefaultRouteInterface() {
    std::istringstream table(ReadFile("/proc/net/route"));
    std::string line;
    // Skips the header line of the table.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string destination;
        fields >> name >> destination;
        if (destination == "00000000") {
            return name;
        }
    }
    return "";
}

class DialTest : public ModemTest {
  protected:
    void SetUp() override {
        ModemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The namespace names carry this process id so that two runs do not collide.
        std::string id = std::to_string(getpid());
        far_ = "tarnfar-" + id;
        near_ = "tarnnear-" + id;
        ASSERT_NO_FATAL_FAILURE(Ip({"netns", "add", far_}));
        ASSERT_NO_FATAL_FAILURE(Ip({"netns", "add", near_}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", far_, "link", "set", "lo", "up"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", far_, "addr", "add", kFarHost + "/32", "dev", "lo"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", near_, "link", "set", "lo", "up"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", near_, "addr", "add", kNearHost + "/32", "dev", "lo"}));
        ASSERT_NO_FATAL_FAILURE(
            Ip({"link", "add", "eth0", "type", "veth", "peer", "name", "near0", "netns", near_}));
        ASSERT_NO_FATAL_FAILURE(Ip({"addr", "add", "192.0.2.2/24", "dev", "eth0"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"link", "set", "eth0", "up"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", near_, "addr", "add", "192.0.2.1/24", "dev", "near0"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"-n", near_, "link", "set", "near0", "up"}));
        ASSERT_NO_FATAL_FAILURE(Ip({"route", "replace", "default", "via", "192.0.2.1"}));
        // A blank mode; later tests write "fail" or "silent" here, and a blank line again for a
        // plain dial.
        WriteFile("/tmp/fake_wvdial.farns", far_ + "\n");
        WriteFile("/tmp/fake_wvdial.mode", "\n");
        // The peer file starts with nodefaultroute; the tests check how connecting rewrites it.
        WriteFile("/etc/ppp/peers/wvdial", "noauth\nnodefaultroute\n");
        std::filesystem::create_directories("/usr/tarn/bin");
        // Installs the test dialer where the library runs its dialer, the path that opens the
        // argument list.
        std::filesystem::copy_file(BuildProgram("sim_fake_wvdial"), "/usr/tarn/bin/wvdial",
                                   std::filesystem::copy_options::overwrite_existing);
        // Clears what an earlier test may have left: dialer arguments, the library's state
        // directory and the saved gateway.
        std::filesystem::remove(kArgsFile);
        std::filesystem::remove_all("/var/lib/usbmodem");
        std::filesystem::remove("/etc/ppp/usbmodem_backup_gw");
    }
    void TearDown() override {
        // Ends any dial before its links go; the ip results are ignored because a link or
        // namespace may already be gone.
        if (modem) {
            modem->NetDisconnect();
        }
        RunCommand({"/usr/sbin/ip", "link", "del", "eth0"});
        RunCommand({"/usr/sbin/ip", "link", "del", "ppp100"});
        RunCommand({"/usr/sbin/ip", "netns", "del", far_});
        RunCommand({"/usr/sbin/ip", "netns", "del", near_});
        ModemTest::TearDown();
    }

    /* Polls the link until it settles on a status other than connecting. */
    std::string SettledStatus() {
        bool err = false;
        std::string status;
        for (int wait = 0; wait < 100; ++wait) {
            modem->UpdateNetStatus();
            status = modem->GetNetStatus(err);
            // Never stops in the first 16 rounds (about 1.6 seconds), so a status read before the
            // dial gets going is not taken as final; after 100 rounds it returns whatever it last
            // read, "connecting" included.
            if (status != "connecting" && wait > 15) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return status;
    }

    std::string far_;
    std::string near_;
};

TEST_F(DialTest, ConnectTakesTheDefaultRouteAndDisconnectGivesItBack) {
    PlugInited(ReadySim());
    // With the default gateway on, connecting takes the default route.
    ASSERT_EQ(modem->SetProfileDefaultGW("true"), 0);
    ASSERT_TRUE(Pings(kNearHost));
    ASSERT_FALSE(Pings(kFarHost));

    // 1 means the dial was started; the connection itself is awaited by SettledStatus.
    ASSERT_EQ(modem->NetConnect(), 1);
    EXPECT_EQ(SettledStatus(), "connected");
    bool err = false;
    EXPECT_EQ(modem->GetNetIFName(err), "ppp100");
    EXPECT_EQ(modem->GetNetLocalIP(err), "10.64.64.2");
    EXPECT_EQ(DefaultRouteInterface(), "ppp100");
    EXPECT_TRUE(Pings(kFarHost));
    EXPECT_FALSE(Pings(kNearHost));
    // The old gateway was saved, and nodefaultroute was dropped from the peer file.
    EXPECT_EQ(ReadFile("/etc/ppp/usbmodem_backup_gw"), "192.0.2.1\n");
    EXPECT_EQ(ReadFile("/etc/ppp/peers/wvdial"), "noauth\n");
    // The program path, then one setting per line from the profile, ending with "--".
    EXPECT_EQ(ReadFile(kArgsFile),
              "/usr/tarn/bin/wvdial\nInit1=ATZ\nInit2=AT+CGDCONT=1,\"ip\",\"internet.tarn\"\n"
              "Baud=460800\nPhone=*99#\nModem=/dev/ttyUSB0\nUsername=guest\nPassword=guest\n"
              "Dial Attempts=1\nAuto Reconnect=1\nStupid Mode=1\n--\n");
    EXPECT_NE(fake->transcript().find("ATD*99#\r"), std::string::npos);

    ASSERT_EQ(modem->NetDisconnect(), 0);
    EXPECT_EQ(SettledStatus(), "disconnected");
    // After disconnecting, the default route is back on eth0 and the near host answers again.
    EXPECT_EQ(DefaultRouteInterface(), "eth0");
    EXPECT_TRUE(Pings(kNearHost));
    EXPECT_FALSE(Pings(kFarHost));
}

TEST_F(DialTest, WithoutTheDefaultRouteThePeerFileSaysSoOnce) {
    PlugInited(ReadySim());
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(modem->NetConnect(), 1);
        EXPECT_EQ(SettledStatus(), "connected");
        EXPECT_EQ(DefaultRouteInterface(), "eth0");
        EXPECT_EQ(modem->NetDisconnect(), 0);
        SettledStatus();
    }
    // After two rounds with the default gateway off, nodefaultroute stands first in the file and
    // only once.
    EXPECT_EQ(ReadFile("/etc/ppp/peers/wvdial"), "nodefaultroute\nnoauth\n");
}

TEST_F(DialTest, ProfileValuesThatCouldBreakALineAreRefused) {
    PlugInited(ReadySim());
    ASSERT_EQ(modem->SetProfileAPN("internet.tarn"), 0);
    std::string before = ReadFile("/var/lib/usbmodem/usbmodem.profile.001010123456789");
    // Quotes, CR, LF and tab; each setter returns -1 and the profile file stays byte for byte the
    // same.
    for (const char *bad : {"x\"\r\nATH", "x\ny", "a\rb", "q'uote", "tab\tbed"}) {
        EXPECT_EQ(modem->SetProfileAPN(bad), -1) << bad;
        EXPECT_EQ(modem->SetProfilePassword(bad), -1) << bad;
        EXPECT_EQ(modem->SetProfilePhone(bad), -1) << bad;
        EXPECT_EQ(modem->SetProfileUsername(bad), -1) << bad;
    }
    EXPECT_EQ(ReadFile("/var/lib/usbmodem/usbmodem.profile.001010123456789"), before);

    // A profile changed behind the library's back never reaches the dialer either.
    std::string tampered = before;
    // 17 is the length of "apn=internet.tarn", replaced by an APN holding a quote.
    tampered.replace(tampered.find("apn=internet.tarn"), 17, "apn=x\"ATH");
    WriteFile("/var/lib/usbmodem/usbmodem.profile.001010123456789", tampered);
    // Connecting refuses with -1 before any dialer starts or any command reaches the modem.
    EXPECT_EQ(modem->NetConnect(), -1);
    EXPECT_FALSE(std::filesystem::exists(kArgsFile));
    EXPECT_EQ(fake->transcript().find("ATH"), std::string::npos);
}

TEST_F(DialTest, FailuresAreCountedAndALostLinkIsReported) {
    PlugInited(tarnsim::ModemScript{});
    // The default script leaves the SIM waiting for its PIN, so connecting fails, is counted once
    // and shows as connection_lost.
    EXPECT_EQ(modem->NetConnect(), -1) << "the SIM waits for its PIN";
    EXPECT_EQ(modem->GetConnectFailedAttempt(), 1);
    EXPECT_EQ(SettledStatus(), "connection_lost");
    ASSERT_EQ(modem->PINUnlock("1234"), 0);

    WriteFile("/tmp/fake_wvdial.mode", "fail\n");
    // A failing dialer still gives 1, since the dial started; the failure only shows in the
    // status, and the modem is not left busy.
    EXPECT_EQ(modem->NetConnect(), 1);
    EXPECT_EQ(SettledStatus(), "connection_lost");
    EXPECT_FALSE(modem->IsUSBModemBusy());

    WriteFile("/tmp/fake_wvdial.mode", "silent\n");
    EXPECT_EQ(modem->NetConnect(), 1);
    // A silent dialer keeps the link at "connecting", so SettledStatus runs its full 100 rounds.
    EXPECT_EQ(SettledStatus(), "connecting") << "a dialer without markers never connects";
    EXPECT_EQ(modem->NetDisconnect(), 0);
    WriteFile("/tmp/fake_wvdial.mode", "\n");
    EXPECT_EQ(modem->NetConnect(), 1);
    EXPECT_EQ(SettledStatus(), "connected");
    // A successful connect resets the failure count to 0.
    EXPECT_EQ(modem->GetConnectFailedAttempt(), 0);
}

TEST_F(DialTest, PidFileOfAnotherProgramIsNotSignalled) {
    PlugInited(ReadySim());
    tarnwireless_test::ChildProcess other({"/usr/bin/sleep", "30"});
    std::filesystem::create_directories("/var/lib/usbmodem");
    // The pid file names a running sleep rather than a dialer.
    WriteFile("/var/lib/usbmodem/usbmodem.pid.100", std::to_string(other.pid()) + "\n");
    EXPECT_EQ(modem->NetDisconnect(), -1);
    // Signal 0 only checks that the process still exists; NetDisconnect gave -1 and left it
    // running.
    EXPECT_EQ(kill(other.pid(), 0), 0) << "the other program still runs";
    bool err = false;
    EXPECT_TRUE(modem->IsNetDisconnected(err));
}

// Each case writes /tmp/pppoe_gw_backup and expects RestoreDefaultRoute to refuse it: no file, a
// line that is not an address, a symbolic link, and a file not owned by root.
TEST_F(DialTest, BackupGatewayFilesAreCheckedBeforeUse) {
    PlugInited(ReadySim());
    EXPECT_EQ(modem->RestoreDefaultRoute(), -1) << "no backup";
    WriteFile("/etc/ppp/usbmodem_backup_gw", "192.0.2.1\n");
    WriteFile("/tmp/pppoe_gw_backup", "not an address\n");
    EXPECT_EQ(modem->RestoreDefaultRoute(), -1);
    std::filesystem::remove("/tmp/pppoe_gw_backup");
    std::filesystem::create_symlink("/etc/ppp/usbmodem_backup_gw", "/tmp/pppoe_gw_backup");
    EXPECT_EQ(modem->RestoreDefaultRoute(), -1) << "a link is not followed";
    std::filesystem::remove("/tmp/pppoe_gw_backup");
    WriteFile("/tmp/pppoe_gw_backup", "192.0.2.1\n");
    ASSERT_EQ(chown("/tmp/pppoe_gw_backup", 1000, 1000), 0);
    EXPECT_EQ(modem->RestoreDefaultRoute(), -1) << "not owned by root";
    ASSERT_EQ(chown("/tmp/pppoe_gw_backup", 0, 0), 0);
    // The default route is removed first, so a restore that returns 0 must have put it back on
    // eth0.
    Ip({"route", "del", "default"});
    EXPECT_EQ(modem->RestoreDefaultRoute(), 0);
    EXPECT_EQ(DefaultRouteInterface(), "eth0");
    std::filesystem::remove("/tmp/pppoe_gw_backup");
}

TEST_F(DialTest, OperatorListGivesTheLocation) {
    PlugInited(ReadySim());
    bool err = true;
    EXPECT_EQ(modem->GetDefaultLocation(err), "");
    EXPECT_TRUE(err) << "no operator list";
    WriteFile("/usr/tarn/etc/usbmodem/wcdma_list.json", "{not json");
    err = false;
    EXPECT_EQ(modem->GetDefaultLocation(err), "");
    EXPECT_TRUE(err);
    // Entry 7 has a numeric id and "north" has no string name matching the carrier, so the first
    // match is "south", ahead of "west".
    WriteFile("/usr/tarn/etc/usbmodem/wcdma_list.json",
              R"([{"id": 7, "isp": [{"name": "Tarn Mobile"}]},
                  {"id": "north", "isp": [{"name": 3}, {"name": "Other"}]},
                  {"id": "south", "isp": [{"name": "Tarn Mobile", "apn": "a"}]},
                  {"id": "west", "isp": [{"name": "Tarn Mobile"}]}])");
    err = true;
    EXPECT_EQ(modem->GetDefaultLocation(err), "south");
    EXPECT_FALSE(err);
}

} // namespace
