// End to end in the emulated appliance with its cron daemon (BusyBox crond): a task created
// with the tool gets its crontab line, the daemon is signalled and really runs the task runner
// at the task's minute, and disabling the task takes the line away again.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "sim_root.h"

namespace {

class CronAppliance : public testing::Test {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        if (IsSkipped()) {
            return;
        }
        const auto bin = tarnsim::build_dir() / "bin";
        root_.install(bin / "tarnsched", "/usr/bin/tarnsched");
        root_.install(bin / "tarnschedtask", "/tmp/tarnschedtask");
        root_.mkdir("/usr/tarn/etc");
        // The cron daemon runs the jobs of known users only.
        root_.write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
        root_.write("/etc/group", "root:x:0:\n");
    }
    tarnsim::SimRoot root_;
};

TEST_F(CronAppliance, CreatedTaskRunsFromCronAndDisablingRemovesItsLine) {
    // Two minute boundaries ahead, so that the daemon has re-read its table before the minute.
    const std::time_t runAt = std::time(nullptr) / 60 * 60 + 120;
    std::tm utc{};
    gmtime_r(&runAt, &utc);
    char at[8];
    std::snprintf(at, sizeof(at), "%02d:%02d", utc.tm_hour, utc.tm_min);
    root_.write("/etc/crontab", "# appliance jobs\n17\t3\t*\t*\t*\troot\t/bin/true\n");
    const std::string script =
        std::string("/usr/sbin/crond & crond=$!; ") +
        "n=0; until [ \"$(cat /var/run/crond.pid)\" = $crond ] || [ $n -ge 100 ]; do "
        "sleep 0.1; n=$((n+1)); done; "
        "tarnsched create --name cron-e2e --cmd 'echo ran >> /tmp/e2e.out' --at " +
        at +
        " || exit 10; "
        "echo '--- crontab'; cat /etc/crontab; "
        "n=0; until [ -s /var/log/tarnschedtask.log ] || [ $n -ge 1800 ]; do sleep 0.1; "
        "n=$((n+1)); done; "
        "tarnsched disable 1 || exit 11; "
        // The daemon notes each reload signal on its own time: wait for the second note.
        "n=0; until [ \"$(wc -l < /var/log/crond.hups)\" -ge 2 ] || [ $n -ge 100 ]; do "
        "sleep 0.1; n=$((n+1)); done; "
        "echo '--- after'; cat /etc/crontab; "
        "echo '--- hups'; cat /var/log/crond.hups; "
        "kill $(cat /var/run/crond.pid); wait";
    const tarnsim::RunResult r = root_.run({"/bin/sh", "-c", script});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string line = std::to_string(utc.tm_min) + "\t" + std::to_string(utc.tm_hour) +
                             "\t*\t*\t*\troot\t/tmp/tarnschedtask --run id=1\n";
    EXPECT_NE(r.out.find("created task 1\n--- crontab\n# appliance jobs\n"
                         "17\t3\t*\t*\t*\troot\t/bin/true\n" +
                         line + "saved task 1\n--- after\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("--- after\n# appliance jobs\n17\t3\t*\t*\t*\troot\t/bin/true\n"
                         "--- hups\nhup\nhup\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ("ran\n", root_.read("/tmp/e2e.out"));
    EXPECT_TRUE(std::regex_match(root_.read("/var/log/tarnschedtask.log"),
                                 std::regex("[0-9]+ id=1 status=3 comment=\n")))
        << root_.read("/var/log/tarnschedtask.log");
}

} // namespace
