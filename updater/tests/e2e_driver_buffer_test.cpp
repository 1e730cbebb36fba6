// The flash driver buffer that the appliance kernel reserves for the run (call 405): a kernel
// that refuses it ends the update before the boot media is touched and asks for a reboot; a
// kernel without the call does not stop the update.
#include <string>

#include "e2e_support.h"

namespace {

const std::string kRebootMessage = "Please reboot the system and upgrade immediately.";

class DriverBuffer : public e2e::UpdaterAppliance {
  protected:
    std::string call_log() const { return root_.read("/.sim/kernel/call405.log"); }
};

TEST_F(DriverBuffer, RefusedReservationEndsInPhaseAWith23AndAsksForAReboot) {
    root_.write("/.sim/kernel/call405", "12\n");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 23) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "A:-23:      ");
    EXPECT_EQ(root_.read("/tmp/update.message"), "extramsg=\"" + kRebootMessage + "\"\n");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to malloc mtd driver buffer, error = "
                                                      "12, Cannot allocate memory"));
    EXPECT_TRUE(
        e2e::logged(r, e2e::kSourcePosition +
                           e2e::regex_escape("Failed to accomplish the update! (errno = 23)")));
    // The buffer is still handed back in the final step, and the boot media never reached.
    EXPECT_EQ(call_log(), "reserve\nrelease\n");
    EXPECT_FALSE(e2e::logged(r, ".*Skip bootloader update.*"));
}

TEST_F(DriverBuffer, KernelWithoutTheCallLetsTheUpdateGoOn) {
    tarnsim::RunResult r = run_updater();

    // This model has no flash: the run goes on into the boot-media stage and fails there.
    EXPECT_EQ(r.status, 18) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-18:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to malloc mtd driver buffer, error = "
                                                      "38, Function not implemented"));
    EXPECT_FALSE(root_.exists("/tmp/update.message"));
    EXPECT_EQ(call_log(), "reserve\nrelease\n");
}

} // namespace
