// Crontab schedule entries against the appliance's own crontab and cron daemon pid file: the
// cases run inside a fresh emulated appliance, as root.
#include <gtest/gtest.h>

#include "sim_root.h"

namespace {

TEST(ScheduleAppliance, CrontabCasesPassInsideTheAppliance) {
    tarnsim::require_root();
    if (testing::Test::IsSkipped()) {
        return;
    }
    tarnsim::SimRoot root;
    root.install(tarnsim::build_dir() / "bin/sdk_schedule_cases", "/bin/sdk_schedule_cases");
    root.mkdir("/etc");
    const tarnsim::RunResult r = root.run({"/bin/sdk_schedule_cases", "--gtest_brief=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
}

} // namespace
