// The task store's cases on the appliance's own files (task files, crontab, cron daemon pid
// file, power schedule, BIOS device and serial line), run inside a fresh emulated appliance.
#include <gtest/gtest.h>

#include "sim_root.h"

namespace {

TEST(SchedulerAppliance, StoreAndPowerCasesPass) {
    tarnsim::require_root();
    if (testing::Test::IsSkipped()) {
        return;
    }
    tarnsim::SimRoot root;
    root.install(tarnsim::build_dir() / "bin/scheduler_cases", "/bin/scheduler_cases");
    const tarnsim::RunResult r = root.run({"/bin/scheduler_cases", "--gtest_brief=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
}

} // namespace
