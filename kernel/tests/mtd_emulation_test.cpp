// The emulated appliance's flash held to the kernel's own MTD driver: the updater's flash access
// routines, run by kernel_mtd_probe on the emulated /dev/mtd0, must see every line that the
// kernel test sees on the kernel's RAM flash driver (kernel/test/mtd_expected.txt).
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "flash_model.h"
#include "sim_root.h"

namespace {

std::vector<std::string> lines_of(std::istream &in, const std::string &prefix) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(prefix + line);
    }
    return lines;
}

class MtdEmulation : public testing::Test {
  protected:
    void SetUp() override { tarnsim::require_root(); }
};

TEST_F(MtdEmulation, FlashRoutinesSeeWhatTheKernelDriverShows) {
    std::ifstream expectedFile(TARN_MTD_EXPECTED);
    ASSERT_TRUE(expectedFile) << TARN_MTD_EXPECTED;
    std::vector<std::string> expected = lines_of(expectedFile, "mtd: ");
    ASSERT_FALSE(expected.empty());

    tarnsim::SimRoot root;
    // The flash that the kernel test gives the RAM driver: 256 KiB in 128 KiB erase blocks.
    const tarnsim::FlashModel flash{0x20000,
                                    {{"flash", 0x40000, 0x8000}, {"FIS Directory", 0x20000, 0}}};
    tarnsim::install_flash_model(root, flash);
    root.install(tarnsim::build_dir() / "bin" / "kernel_mtd_probe", "/bin/kernel_mtd_probe");
    tarnsim::RunResult result = root.run({"/bin/kernel_mtd_probe", "/dev/mtd0"});
    ASSERT_EQ(result.status, 0) << result.err;

    std::istringstream out(result.out);
    std::vector<std::string> seen = lines_of(out, "");
    for (const std::string &line : expected) {
        EXPECT_THAT(seen, testing::Contains(line));
    }
}

} // namespace
