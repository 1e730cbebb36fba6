/* A fake modem with two ports linked as "/dev/ttyUSB0" (dial) and "/dev/ttyUSB1" (AT), and
 * the information file "/tmp/usbmodem.info100" that describes it. */
#ifndef TARNWIRELESS_TEST_MODEM_FIXTURE_H
#define TARNWIRELESS_TEST_MODEM_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include "fake_modem.h"
#include "private_appliance.h"
#include "tarnwireless/usbmodem.h"

class ModemTest : public testing::Test {
  protected:
    static constexpr const char *kInfo = "/tmp/usbmodem.info100";

    void SetUp() override {
        if (!tarnwireless_test::InPrivateAppliance()) {
            GTEST_SKIP() << "needs the private appliance namespaces (root)";
        }
    }
    void TearDown() override {
        modem.reset();
        fake.reset();
        unlink(kInfo);
        tarnwireless_test::TakeSyslog();
    }

    /* Plugs in a fake modem with the script and writes its information file. */
    void Plug(const tarnsim::ModemScript &script, const std::string &vendor = "",
              const std::string &deviceNodes = "0,1") {
        fake = std::make_unique<tarnsim::FakeModem>(
            script, std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"});
        tarnwireless_test::WriteFile(kInfo, "USB_ID_VENDOR=\"" + vendor +
                                                "\"\nCONNECTNODE=\"0\"\nDEVICENODE=\"" +
                                                deviceNodes + "\"\n");
        modem = std::make_unique<tarnwireless::usbmodem_lib::USBModem>(100, kInfo);
    }

    /* Plugs in and initialises; the transcript starts empty afterwards. */
    void PlugInited(const tarnsim::ModemScript &script, const std::string &vendor = "") {
        Plug(script, vendor);
        ASSERT_EQ(modem->InitInfo(), 0);
        fake->clear_transcript();
        tarnwireless_test::TakeSyslog();
    }

    std::unique_ptr<tarnsim::FakeModem> fake;
    std::unique_ptr<tarnwireless::usbmodem_lib::USBModem> modem;
};

inline tarnsim::ModemScript ReadySim() {
    tarnsim::ModemScript script;
    script.sim = tarnsim::SimState::Ready;
    return script;
}

#endif
