/* An emulated appliance with tarnhwctl installed, for the tool's end-to-end tests. */
#ifndef HWCTRL_TEST_E2E_SUPPORT_H
#define HWCTRL_TEST_E2E_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_root.h"

namespace hwtest {

inline constexpr const char *kTool = "/usr/bin/tarnhwctl";

class ApplianceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    /* Runs tarnhwctl with the given words inside the appliance. */
    tarnsim::RunResult tool(const std::vector<std::string> &words) const;
    /* True when one error line of the run's system log matches the regular expression. */
    static bool logged(const tarnsim::RunResult &result, const std::string &pattern);

    std::unique_ptr<tarnsim::SimRoot> root_;
};

} // namespace hwtest

#endif
