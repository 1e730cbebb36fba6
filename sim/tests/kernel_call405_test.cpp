/* The appliance kernel's call 405: answered as the root configures it, every call logged. */
#include "flash_sim_fixture.h"

namespace {

struct AnswerCase {
    const char *name;
    const char *answer; /* contents of the answer file; nullptr: no file */
    const char *out;
};

class Call405 : public FlashSimTest, public testing::WithParamInterface<AnswerCase> {};

// Calls 405 twice, with 1 then 0; both calls get the same configured answer, and the log records
// reserve for 1 and release for 0 whatever the answer was.
TEST_P(Call405, AnswersAsConfiguredAndLogsEveryCall) {
    const AnswerCase &c = GetParam();
    // With no answer file the call fails with error 38, the same as an explicit enosys answer.
    if (c.answer != nullptr) {
        root.write("/.sim/kernel/call405", c.answer);
    }
    tarnsim::RunResult result = sh("kernel_probe call405 1; kernel_probe call405 0");
    EXPECT_EQ(result.out, std::string(c.out) + c.out);
    EXPECT_EQ(root.read("/.sim/kernel/call405.log"), "reserve\nrelease\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, Call405,
                         testing::Values(AnswerCase{"absent", nullptr, "error 38\n"},
                                         AnswerCase{"ok", "ok\n", "ok\n"},
                                         AnswerCase{"enosys", "enosys\n", "error 38\n"},
                                         AnswerCase{"errno", "12\n", "error 12\n"}),
                         [](const testing::TestParamInfo<AnswerCase> &param) {
                             return std::string(param.param.name);
                         });

// The .release file overrides the answer for argument 0 only; argument 1 still reads call405.
TEST_F(FlashSimTest, ReleaseAnswerFileAnswersOnlyTheRelease) {
    root.write("/.sim/kernel/call405", "ok\n");
    root.write("/.sim/kernel/call405.release", "5\n");
    tarnsim::RunResult result = sh("kernel_probe call405 1; kernel_probe call405 0");
    EXPECT_EQ(result.out, "ok\nerror 5\n");
}

// Argument 7 fails with error 38 and is logged as invalid, while another system call passes
// through with ok and adds nothing to the log.
TEST_F(FlashSimTest, OtherArgumentsAndOtherCalls) {
    tarnsim::RunResult result = sh("kernel_probe call405 7; kernel_probe syscall getpid");
    EXPECT_EQ(result.out, "error 38\nok\n");
    EXPECT_EQ(root.read("/.sim/kernel/call405.log"), "invalid\n");
}

} // namespace
