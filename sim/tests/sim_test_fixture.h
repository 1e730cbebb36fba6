/* A fresh appliance root per test; the test is skipped unless it runs as root. */
#ifndef TARNSIM_SIM_TEST_FIXTURE_H
#define TARNSIM_SIM_TEST_FIXTURE_H

#include "sim_root.h"

#include <gtest/gtest.h>

class SimTest : public testing::Test {
  protected:
    void SetUp() override { tarnsim::require_root(); }

    /* A program of this build, e.g. bin("sim_syslog_line"). */
    static std::filesystem::path bin(const std::string &name) {
        return tarnsim::build_dir() / "bin" / name;
    }

    tarnsim::SimRoot root;
};

#endif
