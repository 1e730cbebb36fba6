// Fan tables run over a temperature trace by the tool: confirmation counts, periods and the
// merged command per sample.
#include <map>
#include <sstream>

#include "e2e_support.h"

namespace {

// Each line is one level: table, highest temperature of the level, speed, action, period in
// seconds and confirmation count. Disk has levels 0 to 3 and cpu has two; the # line is skipped,
// as the no-tables case shows.
constexpr const char *kTables = "# table temperature speed action period threshold\n"
                                "disk 40 stop none 10 3\n"
                                "disk 50 low none 10 3\n"
                                "disk 60 high alert 5 2\n"
                                "disk 70 full shutdown 5 1\n"
                                "cpu 70 low none 10 1\n"
                                "cpu 95 full none 10 1\n";

using Sample = std::map<std::string, std::string>;

// Turns each output line into a key=value map. A field without = maps to itself, because npos + 1
// wraps to 0 and both substr calls then take the whole field.
std::vector<Sample> samples(const std::string &out) {
    std::vector<Sample> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Sample sample;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            std::size_t equal = field.find('=');
            sample[field.substr(0, equal)] = field.substr(equal + 1);
        }
        result.push_back(sample);
    }
    return result;
}

class FanTrace : public hwtest::ApplianceTest {
  protected:
    // Writes both inputs to fixed paths inside the appliance and runs the fan subcommand on them.
    tarnsim::RunResult run(const std::string &tables, const std::string &trace) {
        root_->write("/tmp/tables", tables);
        root_->write("/tmp/trace", trace);
        return tool({"fan", "/tmp/tables", "/tmp/trace"});
    }
};

// Disk readings of 45 at t=10 and t=20 raise disk_pending to 1 and 2, and the read at t=30 moves
// disk to level 1. The t=15 row repeats t=10 because the 10 s period has not passed. 65 from t=40
// counts again from 1 and reaches level 3 at t=60. Cpu 99 at t=70 is above its highest row and
// moves cpu to level 1 at once.
TEST_F(FanTrace, LevelsFollowTheTraceAfterTheirConfirmationCounts) {
    tarnsim::RunResult result = run(kTables, "time disk cpu\n"
                                             "0 35 50\n"
                                             "10 45 50\n"
                                             "15 45 50\n" /* within the 10 s period: not read */
                                             "20 45 50\n"
                                             "30 45 50\n"
                                             "40 65 50\n"
                                             "50 65 50\n"
                                             "60 65 60\n"
                                             "70 75 99\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<Sample> got = samples(result.out);
    // Asserting the count first keeps the index into expected within its nine rows.
    ASSERT_EQ(got.size(), 9u) << result.out;
    const std::vector<std::vector<std::string>> expected = {
        /* disk_level disk_pending cpu_level speed action table */
        {"0", "0", "0", "low", "0", "cpu"},
        {"0", "1", "0", "low", "0", "cpu"},
        {"0", "1", "0", "low", "0", "cpu"},
        {"0", "2", "0", "low", "0", "cpu"},
        /* equal speeds: the first table in the list (disk) gives the command */
        {"1", "0", "0", "low", "0", "disk"},
        {"1", "1", "0", "low", "0", "disk"},
        {"1", "2", "0", "low", "0", "disk"},
        {"3", "0", "0", "full", "2", "disk"},
        {"3", "0", "1", "full", "2", "disk"}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        // operator[] inserts an empty value for a missing key, so an absent field compares as an
        // empty string instead of failing the lookup.
        std::vector<std::string> fields = {got[i]["disk_level"], got[i]["disk_pending"],
                                           got[i]["cpu_level"],  got[i]["speed"],
                                           got[i]["action"],     got[i]["table"]};
        EXPECT_EQ(fields, expected[i]) << "sample " << i << "\n" << result.out;
    }
}

struct BadInputCase {
    const char *what;
    std::string tables;
    std::string trace;
    const char *error;
};

class FanTraceBadInput : public FanTrace, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(FanTraceBadInput, RefusedWithAReason) {
    const BadInputCase &c = GetParam();
    tarnsim::RunResult result = run(c.tables, c.trace);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.what << ": " << result.err;
    // A refused input must leave standard output empty, so no sample may be printed before the
    // error.
    EXPECT_EQ(result.out, "") << c.what;
}

// Each case breaks one rule: a speed word outside the known ones, temperatures that fall, no table
// lines, a header naming a sensor without a table, fewer readings than columns, a decreasing time,
// text as a reading, and a first line that is data.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanTraceBadInput,
    ::testing::Values(
        BadInputCase{"unknown speed", "disk 40 fast none 10 3\n", "time disk\n0 30\n",
                     "bad table line"},
        BadInputCase{"levels out of order", "disk 50 low none 10 3\ndisk 40 stop none 10 3\n",
                     "time disk\n0 30\n", "must rise"},
        BadInputCase{"no tables", "# nothing\n", "time disk\n0 30\n", "no fan tables"},
        BadInputCase{"unknown sensor", kTables, "time gpu\n0 30\n", "unknown sensor"},
        BadInputCase{"missing reading", kTables, "time disk cpu\n0 30\n", "bad trace line"},
        BadInputCase{"time going back", kTables, "time disk\n10 30\n5 30\n", "bad trace line"},
        BadInputCase{"text among readings", kTables, "time disk\n0 hot\n", "bad trace line"},
        BadInputCase{"no header", kTables, "0 30\n", "header"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace
