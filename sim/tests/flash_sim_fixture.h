/* An appliance with the standard raw flash model and the kernel probe fixture installed. */
#ifndef TARNSIM_FLASH_SIM_FIXTURE_H
#define TARNSIM_FLASH_SIM_FIXTURE_H

#include "flash_model.h"
#include "sim_test_fixture.h"

class FlashSimTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        directory = tarnsim::install_flash_model(root, tarnsim::standard_flash_model());
        root.install(bin("sim_kernel_probe"), "/bin/kernel_probe");
    }

    /* Runs a shell line in the appliance; the probe's answers are its output. */
    tarnsim::RunResult sh(const std::string &line) const {
        return root.run({"/bin/sh", "-c", line});
    }

    std::vector<tarnsim::FisEntry> directory; /* as installed */
};

#endif
