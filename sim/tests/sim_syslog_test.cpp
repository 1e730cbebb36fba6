/* /dev/log of the appliance: every syslog() line of a program inside comes back, with its
   severity and exact text. */
#include "sim_test_fixture.h"

#include <gmock/gmock.h>

#include <syslog.h>

namespace {

using tarnsim::SyslogRecord;

// Installs the helper program sim_syslog_line as /usr/bin/syslog_line in each fresh root.
class SimSyslog : public SimTest {
  protected:
    void SetUp() override {
        // The base SetUp runs first, so the root check happens before anything is installed.
        SimTest::SetUp();
        root.install(bin("sim_syslog_line"), "/usr/bin/syslog_line");
    }
};

// Arguments that follow the program name, and the single record they must produce.
struct LineCase {
    std::vector<std::string> args;
    SyslogRecord record;
};

TEST_F(SimSyslog, CapturesSeverityAndExactText) {
    // The cases show that one trailing "\n" is dropped, -p is accepted, facility bits such as
    // LOG_LOCAL0 are dropped, leading blanks stay, trailing LFs go but a CR stays, and an empty
    // message still gives one record.
    const LineCase cases[] = {
        {{"3", "updater.c:12 Invaild Argument (szName)=[0]\n"},
         {LOG_ERR, "updater.c:12 Invaild Argument (szName)=[0]"}},
        {{"-p", "6", "tag-like: text [1]: more"}, {LOG_INFO, "tag-like: text [1]: more"}},
        {{std::to_string(LOG_LOCAL0 | LOG_CRIT), "  leading blanks kept"},
         {LOG_CRIT, "  leading blanks kept"}},
        {{"7", "trailing newlines only\r\n\n"}, {LOG_DEBUG, "trailing newlines only\r"}},
        {{"4", ""}, {LOG_WARNING, ""}},
    };
    for (const LineCase &c : cases) {
        std::vector<std::string> argv = {"/usr/bin/syslog_line"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        tarnsim::RunResult result = root.run(argv);
        EXPECT_EQ(result.status, 0) << result.err;
        // ElementsAre requires exactly one record per run.
        EXPECT_THAT(result.syslog, testing::ElementsAre(c.record))
            << testing::PrintToString(c.args);
    }
}

TEST_F(SimSyslog, KeepsEveryLineInOrderWhileTheProgramRuns) {
    /* Far more datagrams than a socket queue holds: the program would block if they were only
       read after it ended. */
    constexpr int kLines = 3000;
    // The third argument is a count; line i must read "line i".
    tarnsim::RunResult result =
        root.run({"/usr/bin/syslog_line", "3", "line", std::to_string(kLines)});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.syslog.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(result.syslog[i], (SyslogRecord{LOG_ERR, "line " + std::to_string(i)}));
    }
}

TEST_F(SimSyslog, EachRunReturnsOnlyItsOwnLines) {
    // The first run's record must not appear in the second run's result.
    root.run({"/usr/bin/syslog_line", "3", "first"});
    tarnsim::RunResult second = root.run({"/usr/bin/syslog_line", "3", "second"});
    EXPECT_THAT(second.syslog, testing::ElementsAre(SyslogRecord{LOG_ERR, "second"}));
}

TEST(SyslogCaptureFile, ContinuationLinesBelongToThePreviousRecord) {
    // A capture line without a leading "<N>" continues the previous record, joined with "\n".
    EXPECT_THAT(tarnsim::parse_syslog_capture("<3>a\nb\n<6>c\n"),
                testing::ElementsAre(SyslogRecord{3, "a\nb"}, SyslogRecord{6, "c"}));
}

} // namespace
