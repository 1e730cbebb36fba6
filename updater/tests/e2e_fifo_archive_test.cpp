// A FIFO where the package's system archive "hda1.tgz" should be (nobody writes to it) counts
// as an archive the package lacks, in the emulated appliance: no copy or decompression waits on
// it, and the run ends at once with the result of a package without that archive.
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "e2e_boot_partition_support.h"
#include "e2e_flash_support.h"

namespace {

using e2e::logged;
using e2e::messages_of;

const std::string kArchive = e2e::kUpdaterDir + "/hda1.tgz";

void replace_with_fifo(const tarnsim::SimRoot &root, const std::string &path) {
    std::filesystem::remove(root.host(path));
    ASSERT_EQ(mkfifo(root.host(path).c_str(), 0644), 0);
}

class FlashFifoArchive : public e2e::FlashPackageAppliance {
  protected:
    FlashFifoArchive() : FlashPackageAppliance({{"zImage", "kernel"}, {"rd.bin", "ramdisk"}}) {}
};

// The flash images are written; staging finds no archive to stage and goes on.
TEST_F(FlashFifoArchive, IsNotStagedAndTheUpdateCompletes) {
    replace_with_fifo(root_, kArchive);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(messages_of(r));
    EXPECT_EQ(root_.read(e2e::kZImageDevice).substr(0, 6), "kernel");
    expect_nothing_staged();
    EXPECT_TRUE(std::filesystem::is_fifo(root_.host(kArchive)));
}

// On a USB boot model the archive is the one image of the boot partition: with none to install,
// the install ends with 16 and the boot partition keeps its files.
class UsbBootFifoArchive : public e2e::UsbBootAppliance {};

TEST_F(UsbBootFifoArchive, EndsWith16WithTheBootPartitionAsItWas) {
    build_boot_package({});
    replace_with_fifo(root_, kArchive);

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 16) << testing::PrintToString(messages_of(r));
    EXPECT_TRUE(logged(r, e2e::kSourcePosition + "failed to install images"));
    EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
    EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
    EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-16:");
}

} // namespace
