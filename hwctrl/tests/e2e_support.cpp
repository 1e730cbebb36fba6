/*
 * Gives each end-to-end test its own emulated root with the built tarnhwctl installed at kTool,
 * runs the tool there, and searches the run's captured system log.
 */
#include "e2e_support.h"

#include <algorithm>
#include <regex>

namespace hwtest {

void ApplianceTest::SetUp() {
    tarnsim::require_root();
    // require_root may mark the test skipped, and then no root is built.
    if (IsSkipped()) {
        return;
    }
    root_ = std::make_unique<tarnsim::SimRoot>();
    root_->install(tarnsim::build_dir() / "bin/tarnhwctl", kTool);
}

tarnsim::RunResult ApplianceTest::tool(const std::vector<std::string> &words) const {
    std::vector<std::string> argv{kTool};
    argv.insert(argv.end(), words.begin(), words.end());
    return root_->run(argv);
}

bool ApplianceTest::logged(const tarnsim::RunResult &result, const std::string &pattern) {
    const std::regex re(pattern);
    return std::any_of(result.syslog.begin(), result.syslog.end(), [&](const auto &record) {
        // Only severity 3 records count, and regex_match needs the whole message to match.
        return record.severity == 3 && std::regex_match(record.message, re);
    });
}

} // namespace hwtest
