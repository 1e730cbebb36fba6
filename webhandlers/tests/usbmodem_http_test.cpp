// The USB modem page through the web server while the modem service is not on the bus: loads
// fail, applies report the missing service instead of success, and the dialog checks happen
// before any call.
#include <gtest/gtest.h>

#include <string>

#include "web_server_fixture.h"

namespace {

class UsbModemHttp : public WebServerTest {
  protected:
    void SetUp() override {
        WebServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install_handler("usbmodemhandler");
    }
};

bool logged(const HttpReply &reply, const std::string &text) {
    for (const tarnsim::SyslogRecord &record : reply.syslog) {
        if (record.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct Case {
    std::string form;
    std::string errKey; /* form error expected; empty for the generic error */
    std::string logLine;
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.form;
}

class UsbModemWithoutService : public UsbModemHttp, public testing::WithParamInterface<Case> {};

TEST_P(UsbModemWithoutService, AnswersWithError) {
    const Case &c = GetParam();
    const HttpReply reply = post("usbmodemhandler", c.form + "&target=usb1");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["success"], false) << reply.body;
    if (c.errKey.empty()) {
        EXPECT_FALSE(reply.json["errinfo"].isMember("line")) << reply.body;
    } else {
        EXPECT_EQ(reply.json["errinfo"]["sec"], "network");
        EXPECT_EQ(reply.json["errinfo"]["key"], c.errKey);
    }
    if (!c.logLine.empty()) {
        EXPECT_TRUE(logged(reply, c.logLine)) << c.logLine;
    } else {
        // Refused before the bus was asked at all.
        EXPECT_FALSE(logged(reply, "USB modem service is not running"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, UsbModemWithoutService,
    testing::Values(
        Case{"action=load&subaction=pin", "", "Failed to read information from interface usb1"},
        Case{"action=load&subaction=puk", "", "Failed to read information from interface usb1"},
        Case{"action=load&subaction=option", "", "Failed to read profile from interface usb1"},
        Case{"action=load&subaction=profile", "", "Failed to read profile from interface usb1"},
        Case{"action=apply&subaction=connect", "", "USB modem service is not running"},
        Case{"action=apply&subaction=disconnect", "", "USB modem service is not running"},
        Case{"action=apply&subaction=option&default_gw_enabled=on", "",
             "USB modem service is not running"},
        Case{"action=apply&subaction=profile&apn=internet&user=u&pass=p", "",
             "USB modem service is not running"},
        Case{"action=apply&subaction=pin&pin_current=1234", "", "USB modem service is not running"},
        Case{"action=apply&subaction=unlock&pin_current=1234", "",
             "USB modem service is not running"},
        Case{"action=apply&subaction=puk&pin_current=12345678&pin_new=1111&pin_confirm=1111", "",
             "USB modem service is not running"},
        Case{"action=apply&subaction=puk&pin_current=12345678&pin_new=1111&pin_confirm=11111",
             "usbmodem_error_puk", ""},
        Case{"action=apply&subaction=puk&pin_current=&pin_new=1111&pin_confirm=1111",
             "usbmodem_error_puk", ""},
        Case{"action=apply&subaction=pin&pin_current=12a4", "usbmodem_error_pin", ""},
        Case{"action=apply&subaction=pin&pin_current=1234&pin_protect_enabled=on&pin_new=5678"
             "&pin_confirm=5679",
             "usbmodem_error_pin", ""},
        Case{"action=apply&subaction=unlock&pin_current=", "usbmodem_error_pin", ""},
        Case{"action=apply&subaction=unlock&pin_current=1234%0AAT%2BCFUN%3D0", "usbmodem_error_pin",
             ""}));

TEST_F(UsbModemHttp, ProfileValuesThatBreakTheLineAreRefused) {
    for (const char *apn : {"internet%0Apass%3Dx", "internet%0D", "%22quoted%22", "trailing+"}) {
        const HttpReply reply =
            post("usbmodemhandler",
                 std::string("action=apply&subaction=profile&target=usb1&apn=") + apn);
        EXPECT_EQ(reply.json["success"], false) << apn;
        EXPECT_TRUE(logged(reply, "Refused value of apn")) << apn;
    }
}

TEST_F(UsbModemHttp, UnknownSubactionAndNoSessionAreRefused) {
    EXPECT_EQ(post("usbmodemhandler", "action=load&subaction=other").json["success"], false);
    EXPECT_EQ(post("usbmodemhandler", "action=apply&subaction=other").json["success"], false);
    EXPECT_EQ(post("usbmodemhandler", "action=load&target=usb1").json["success"], false);
    EXPECT_EQ(post("usbmodemhandler", "action=apply&target=usb1").json["success"], false);
    for (const char *form : {"action=load&subaction=pin", "action=apply&subaction=connect",
                             "action=apply&subaction=puk&pin_current=1&pin_new=2"}) {
        const HttpReply reply = post("usbmodemhandler", form, false);
        EXPECT_EQ(reply.status, 403) << form;
        EXPECT_EQ(reply.json["errinfo"]["key"], "error_noprivilege") << form;
        EXPECT_TRUE(reply.syslog.empty()) << form;
    }
}

} // namespace
