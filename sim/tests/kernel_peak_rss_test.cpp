/* Peak resident size records that appliance processes leave at exit when the root asks for them
   with the /.sim/rss directory: one per dynamically linked process, named by its process id. */
#include "flash_sim_fixture.h"

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

struct PeakRecord {
    std::string name;
    long kib = 0;
};

class PeakRss : public FlashSimTest {
  protected:
    /* File name (process id) -> record. */
    std::map<std::string, PeakRecord> records() const {
        std::map<std::string, PeakRecord> found;
        for (const fs::directory_entry &file : fs::directory_iterator(root.host("/.sim/rss"))) {
            std::ifstream in(file.path());
            PeakRecord record;
            std::string rest;
            in >> record.name >> record.kib;
            EXPECT_FALSE(in >> rest) << "more than two words in " << file.path();
            found[file.path().filename().string()] = record;
        }
        return found;
    }
};

TEST_F(PeakRss, EachDynamicProcessLeavesItsNameAndPeak) {
    root.mkdir("/.sim/rss");

    tarnsim::RunResult result = sh("kernel_probe syscall getpid && kernel_probe syscall getpid");

    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, PeakRecord> found = records();
    // The shell is the static BusyBox: only the two probes carry the kernel library.
    ASSERT_EQ(found.size(), 2u);
    for (const auto &[pid, record] : found) {
        EXPECT_GT(std::stol(pid), 0);
        EXPECT_EQ(record.name, "kernel_probe");
        EXPECT_GT(record.kib, 0);
    }
}

TEST_F(PeakRss, NothingIsWrittenWithoutTheDirectory) {
    tarnsim::RunResult result = sh("kernel_probe syscall getpid");

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(root.exists("/.sim/rss"));
}

} // namespace
