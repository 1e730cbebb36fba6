// Initialisation over the fake modem, and the list kept in step with the information files.
#include "modem_fixture.h"

#include <filesystem>
#include <sys/wait.h>

using tarnsim::ModemVendor;
using tarnwireless::usbmodem_lib::USBModemList;
using tarnwireless_test::ReadFile;
using tarnwireless_test::TakeSyslog;
using tarnwireless_test::WriteFile;

namespace {

struct VendorCase {
    ModemVendor vendor;
    const char *vendorId;
    // The unsolicited-report setting the fake starts with; a Huawei modem already at 0 is only
    // queried with AT^CURC? and gets no set command.
    int curc;
    const char *mustSend;
    const char *mustNotSend;
};

TEST_F(ModemTest, InitialisesEveryVendorOverItsQueryNode) {
    // An empty vendor id and an unknown one (ffff) both take the generic path, and DLink sends the
    // same AT+CFUN=1 with no Huawei report command.
    const VendorCase cases[] = {
        {ModemVendor::Generic, "ffff", 1, "AT+CFUN=1\r", "AT^CURC"},
        {ModemVendor::Generic, "", 1, "AT+CFUN=1\r", "AT^CURC"},
        {ModemVendor::Huawei, "12d1", 1, "AT^CURC=0\r", "AT+EPINC"},
        {ModemVendor::Huawei, "12d1", 0, "AT^CURC?\r", "AT^CURC=0"},
        {ModemVendor::DLink, "2001", 1, "AT+CFUN=1\r", "AT^CURC"},
    };
    for (const VendorCase &c : cases) {
        tarnsim::ModemScript script;
        script.vendor = c.vendor;
        script.curc = c.curc;
        Plug(script, c.vendorId);
        ASSERT_EQ(modem->InitInfo(), 0) << c.vendorId;
        EXPECT_TRUE(modem->IsInited());
        EXPECT_EQ(modem->GetDevId(), "usbmodem100");
        std::string sent = fake->transcript();
        EXPECT_NE(sent.find(c.mustSend), std::string::npos) << c.vendorId << sent;
        EXPECT_EQ(sent.find(c.mustNotSend), std::string::npos) << c.vendorId << sent;
        bool err = false;
        EXPECT_EQ(modem->GetPINStatus(err), "pin_protect");
        EXPECT_FALSE(err);
        // Torn down inside the loop so that the next case plugs a fresh modem into the same test.
        TearDown();
    }
}

TEST_F(ModemTest, StateFileHoldsNodesAndStatus) {
    PlugInited(tarnsim::ModemScript{});
    std::filesystem::create_directories("/var/lib/usbmodem");
    EXPECT_EQ(modem->TestConfToFile(), 0);
    // The expected text is exact: keys in this order, one per line, with the pid file under the
    // same directory and interface number.
    EXPECT_EQ(ReadFile("/var/lib/usbmodem/usbmodem.conf.100"),
              "InterfaceID=100\nConnectUSB=/dev/ttyUSB0\nQuaryUSB=/dev/ttyUSB1\n"
              "PINVerified=1\nisConnected=disconnected\n"
              "PidFile=/var/lib/usbmodem/usbmodem.pid.100\n");
}

TEST_F(ModemTest, QueryNodeEqualToConnectNodeFailsAfterThreeTries) {
    // A node list of just 0 leaves the query node equal to the connect node, so InitInfo retries
    // with one-second waits and then fails.
    Plug(tarnsim::ModemScript{}, "", "0");
    EXPECT_EQ(modem->InitInfo(), -1);
    EXPECT_FALSE(modem->IsInited());
    std::string log = TakeSyslog();
    EXPECT_NE(log.find("No respond on setting quary device node, wait 1 sec [2]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("failed on parsing quary device node"), std::string::npos);
}

TEST_F(ModemTest, NodesThatAreNotNumbersNeverBuildAPath) {
    Plug(tarnsim::ModemScript{}, "", "../pts/0,1");
    EXPECT_EQ(modem->InitInfo(), 0);
    // The information file is rewritten after InitInfo, so the list's own modem reads a connect
    // node that is not a number and must fail with a logged parse error.
    WriteFile(kInfo, "CONNECTNODE=\"0/../../tmp/x\"\nDEVICENODE=\"1\"\n");
    USBModemList list;
    ASSERT_EQ(list.SearchInfoPath(), 0);
    EXPECT_EQ(list.FindUSBModem(100).InitInfo(), -1);
    EXPECT_NE(TakeSyslog().find("error on parsing CONNECTNODE from /tmp/usbmodem.info100"),
              std::string::npos);
}

TEST_F(ModemTest, ListFollowsTheInformationFiles) {
    Plug(tarnsim::ModemScript{});
    // These names only look like information files, one with a suffix and one without a number,
    // and must not become modems.
    WriteFile("/tmp/usbmodem.info100.bak", "CONNECTNODE=\"0\"\n");
    WriteFile("/tmp/usbmodem.infox", "CONNECTNODE=\"0\"\n");
    USBModemList list;
    ASSERT_EQ(list.Update(), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.FindUSBModem("usbmodem100").GetIfid(), 100u);
    // Matching is on the whole id: usbmodem10 is a prefix of usbmodem100, yet it finds nothing.
    EXPECT_TRUE(list.FindUSBModem("usbmodem10").IsNull());
    EXPECT_TRUE(list.FindUSBModem(7).IsNull());
    EXPECT_EQ(&list.FindUSBModem(7), &USBModemList::nullObject);

    fake->clear_transcript();
    ASSERT_EQ(list.Update(), 0);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(fake->transcript(), "") << "an initialised modem is not initialised again";

    WriteFile("/tmp/usbmodem.info101", "CONNECTNODE=\"0\"\nDEVICENODE=\"1\"\n");
    WriteFile("/tmp/usbmodem.info102", "CONNECTNODE=\"0\"\nDEVICENODE=\"1\"\n");
    ASSERT_EQ(list.Update(), 0);
    EXPECT_EQ(list.size(), 3u);
    std::filesystem::remove("/tmp/usbmodem.info101");
    std::filesystem::remove("/tmp/usbmodem.info102");
    ASSERT_EQ(list.Update(), 0);
    ASSERT_EQ(list.size(), 1u);
    bool err = false;
    EXPECT_EQ(list[0].GetPINStatus(err), "pin_protect") << "the survivor keeps its open channel";
    std::filesystem::remove("/tmp/usbmodem.info100.bak");
    std::filesystem::remove("/tmp/usbmodem.infox");
}

TEST_F(ModemTest, SemaphoreIsSharedByKey) {
    // Both objects must resolve key 4711 to one semaphore id; the parent holds it before the fork,
    // so the child's Enter can only pass after the parent's Release.
    tarnwireless::semaphore::Semaphore first(4711);
    tarnwireless::semaphore::Semaphore second(4711);
    int a = -1;
    int b = -1;
    ASSERT_EQ(first.Get(&a), 0);
    ASSERT_EQ(second.Get(&b), 0);
    EXPECT_EQ(a, b);
    ASSERT_EQ(first.Enter(), 0);
    pid_t child = fork();
    if (child == 0) {
        // Blocks until the parent releases, then exits holding nothing (SEM_UNDO).
        _exit(second.Enter() == 0 && second.Release() == 0 ? 0 : 1);
    }
    ASSERT_EQ(first.Release(), 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
}

} // namespace
