// The USB modem page through the web server with the modem service on a bus in the appliance
// and a fake modem on pseudo-terminals behind it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_modem.h"
#include "web_server_fixture.h"

namespace {

// Starts the bus and the service host before the web server; sourced by the serve script.
constexpr const char *kPrestart = "/usr/bin/dbus-daemon --session --address=unix:path=/tmp/web/bus "
                                  "--fork --nopidfile || return 1\n"
                                  "export DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/web/bus\n"
                                  "/usr/tarn/bin/usbmodem_host > /tmp/web/host.out 2>&1 &\n"
                                  "n=0\n"
                                  "until grep -q ready /tmp/web/host.out 2>/dev/null; do\n"
                                  "  n=$((n + 1)); [ $n -gt 1000 ] && return 1; usleep 20000\n"
                                  "done\n";

constexpr const char *kTarget = "usbmodem100";

class UsbModemBusHttp : public WebServerTest {
  protected:
    void SetUp() override {
        WebServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install_handler("usbmodemhandler");
        root.install(tarnsim::build_dir() / "bin" / "sim_usbmodem_host",
                     "/usr/tarn/bin/usbmodem_host");
        root.add_bind("/usr/bin/dbus-daemon", "/usr/bin/dbus-daemon", true);
        root.add_bind("/dev/pts", "/dev/pts", false);
        root.add_bind("/usr/share/dbus-1", "/usr/share/dbus-1", true);
        root.write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
        root.write("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
        root.write("/tmp/web/prestart.sh", kPrestart);
        root.mkdir("/var/lib/usbmodem");
        root.mkdir("/dev");
        root.write("/usr/tarn/etc/usbmodem/wcdma_list.json",
                   "{\"Tarnland\": {\"Tarn Mobile\": {\"apn\": \"internet.tarn\"}}}\n");
        tarnsim::ModemScript script;
        script.sim = tarnsim::SimState::Ready;
        fake = std::make_unique<tarnsim::FakeModem>(
            script, std::vector<std::string>{root.host("/dev/ttyUSB0").string(),
                                             root.host("/dev/ttyUSB1").string()});
        root.write("/tmp/usbmodem.info100",
                   "USB_ID_VENDOR=\"\"\nCONNECTNODE=\"0\"\nDEVICENODE=\"0,1\"\n");
    }
    void TearDown() override { fake.reset(); }

    HttpReply ask(const std::string &form) {
        return post("usbmodemhandler", form + "&target=" + kTarget);
    }

    std::unique_ptr<tarnsim::FakeModem> fake;
};

// Profile changes are sent without waiting for an answer: a later call of the same run, answered
// by the service in order, sees them.
TEST_F(UsbModemBusHttp, ProfileIsStoredAndLoadedWithoutThePassword) {
    const std::vector<HttpReply> replies = post_all(
        "usbmodemhandler",
        {std::string("action=apply&subaction=profile&apn=internet.tarn&number=*99%23&user=web"
                     "&pass=s3cret&target=") +
             kTarget,
         std::string("action=load&subaction=profile&target=") + kTarget,
         std::string("action=apply&subaction=profile&apn=internet.tarn&user=web2&target=") +
             kTarget,
         std::string("action=load&subaction=profile&target=") + kTarget});
    ASSERT_EQ(replies.size(), 4u);
    ASSERT_EQ(replies[0].json["success"], true) << replies[0].body;
    ASSERT_EQ(replies[1].json["success"], true) << replies[1].body;
    const Json::Value &data = replies[1].json["data"];
    EXPECT_EQ(data["apn"], "internet.tarn");
    EXPECT_EQ(data["user"], "web");
    EXPECT_EQ(data["number"], "*99#");
    EXPECT_FALSE(data.isMember("pass"));
    EXPECT_EQ(data["list"]["Tarnland"]["Tarn Mobile"]["apn"], "internet.tarn");
    EXPECT_EQ(replies[1].body.find("s3cret"), std::string::npos);
    // An empty password field keeps the stored password.
    ASSERT_EQ(replies[3].json["data"]["user"], "web2") << replies[3].body;
    EXPECT_NE(root.read("/var/lib/usbmodem/usbmodem.profile.001010123456789").find("pass=s3cret"),
              std::string::npos);
}

TEST_F(UsbModemBusHttp, PinDialogAndOption) {
    const auto form = [](const std::string &text) { return text + "&target=" + kTarget; };
    const std::vector<HttpReply> replies =
        post_all("usbmodemhandler", {form("action=load&subaction=pin"),
                                     form("action=apply&subaction=pin&pin_current=9999"),
                                     form("action=apply&subaction=option&default_gw_enabled=on"),
                                     form("action=load&subaction=option"),
                                     form("action=apply&subaction=option&default_gw_enabled=yes"),
                                     form("action=load&subaction=option")});
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0].json["data"]["pin_protect_enabled"], true) << replies[0].body;
    EXPECT_EQ(replies[0].json["data"]["remain_times"], 3);
    EXPECT_EQ(replies[1].json["success"], false) << replies[1].body;
    EXPECT_EQ(replies[1].json["errinfo"]["key"], "usbmodem_error_pin") << replies[1].body;
    EXPECT_EQ(replies[2].json["success"], true) << replies[2].body;
    EXPECT_EQ(replies[3].json["data"]["default_gw_enabled"], true) << replies[3].body;
    // Only "on" means true.
    EXPECT_EQ(replies[4].json["success"], true) << replies[4].body;
    EXPECT_EQ(replies[5].json["data"]["default_gw_enabled"], false) << replies[5].body;
}

} // namespace
