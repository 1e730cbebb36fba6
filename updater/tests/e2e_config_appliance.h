// An installed appliance whose settings the migration finds in order, for the end-to-end tests
// of configuration mode: every step has what it needs, so a run changes only what the steps
// are meant to change, and each test spoils the one piece it is about.
#ifndef UPDATER_TESTS_E2E_CONFIG_APPLIANCE_H
#define UPDATER_TESTS_E2E_CONFIG_APPLIANCE_H

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_config_settings.h"
#include "sim_root.h"

namespace e2e_config {

class ConfigAppliance : public ::testing::Test {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        if (IsSkipped()) {
            return;
        }
        install_config_appliance(root_);
    }

    /* Writes the version file of a release being replaced. */
    void write_old_version(const std::string &buildNumber) {
        root_.write(kOldVersion, "majorversion=\"5\"\nbuildnumber=\"" + buildNumber + "\"\n");
    }

    tarnsim::RunResult run_config(const std::string &event, const std::string &versionFile) {
        return root_.run({kUpdater, "-c", event, "-p", versionFile}, {});
    }

    tarnsim::SimRoot root_;
};

/* The messages of the migration driver and of the steps, in order, as "<unit> <text>"
 * (the line number left out, so that the tests do not depend on it). */
inline std::vector<std::string> migration_messages(const tarnsim::RunResult &result) {
    static const std::regex kMigrationLine(R"(((libconfigupdate|updater_lib_\w+)\.cpp):\d+ (.*))");
    // An error record quoted in a message names its source line, which says nothing about the
    // behaviour: it is compared as "file.cpp:N".
    static const std::regex kRecordLine(R"((\.cpp):\d+\])");
    std::vector<std::string> messages;
    for (const auto &record : result.syslog) {
        std::smatch match;
        if (record.severity == 3 && std::regex_match(record.message, match, kMigrationLine)) {
            messages.push_back(match[2].str() + " " +
                               std::regex_replace(match[3].str(), kRecordLine, "$1:N]"));
        }
    }
    return messages;
}

/* True when some record at priority error matches the whole pattern. */
inline bool logged(const tarnsim::RunResult &result, const std::string &pattern) {
    std::regex re(pattern);
    for (const auto &record : result.syslog) {
        if (record.severity == 3 && std::regex_match(record.message, re)) {
            return true;
        }
    }
    return false;
}

} // namespace e2e_config

#endif
