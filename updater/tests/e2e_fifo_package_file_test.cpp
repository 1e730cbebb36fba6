// FIFOs (nobody writes to them) where the package's files should be, in the emulated
// appliance: the system archive counts as an archive the package lacks, the boot loader script
// and the checksum list as files that cannot be used. Nothing waits on them; each run ends at
// once with the result of such a package.
#include <filesystem>
#include <map>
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

class FlashFifo : public e2e::FlashPackageAppliance {
  protected:
    FlashFifo() : FlashPackageAppliance({{"zImage", "kernel"}, {"rd.bin", "ramdisk"}}) {}
};

// The flash images are written; staging finds no archive to stage and goes on.
TEST_F(FlashFifo, ArchiveIsNotStagedAndTheUpdateCompletes) {
    replace_with_fifo(root_, kArchive);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(messages_of(r));
    EXPECT_EQ(root_.read(e2e::kZImageDevice).substr(0, 6), "kernel");
    expect_nothing_staged();
    EXPECT_TRUE(std::filesystem::is_fifo(root_.host(kArchive)));
}

// The boot loader script cannot be run: the run stops with 19 before anything is written.
TEST_F(FlashFifo, BootLoaderScriptEndsWith19BeforeAnyWrite) {
    const std::map<std::string, std::string> before = flash_contents();
    replace_with_fifo(root_, e2e::kUpdaterDir + "/uboot_do_upd.sh");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 19) << testing::PrintToString(messages_of(r));
    EXPECT_TRUE(
        logged(r, e2e::kSourcePosition +
                      R"(TARNRedBootUpdCheckAndApply\(\d+\):Execute uboot_do_upd\.sh Error)"));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-19:      ");
    expect_flash_unchanged(before);
}

class UsbBootFifo : public e2e::UsbBootAppliance {
  protected:
    void expect_ended_with_16(const tarnsim::RunResult &r) const {
        EXPECT_EQ(r.status, 16) << testing::PrintToString(messages_of(r));
        EXPECT_TRUE(logged(r, e2e::kSourcePosition + "failed to install images"));
        EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
        EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
        EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-16:");
    }
};

// The package's checksum list cannot be searched: the install fails with 16 and the boot
// partition keeps its files.
TEST_F(UsbBootFifo, ChecksumListEndsWith16WithTheBootPartitionAsItWas) {
    build_boot_package({});
    replace_with_fifo(root_, e2e::kUpdaterDir + "/checksum.tarn");

    tarnsim::RunResult r = run_updater();

    expect_ended_with_16(r);
    EXPECT_TRUE(logged(r, e2e::kSourcePosition + R"(Fail to get checksum\. \[.*\])"));
}

// Repair mode on the same build replaces single lines of the installed list from the package's
// list: a FIFO there cannot be read, and the install fails the same way.
TEST_F(UsbBootFifo, ChecksumListInRepairModeEndsWith16WithTheBootPartitionAsItWas) {
    write_installed(e2e::with(e2e::installed_release(), "buildnumber", "1100"));
    write_model_info();
    build_boot_package({});
    replace_with_fifo(root_, e2e::kUpdaterDir + "/checksum.tarn");

    tarnsim::RunResult r = run_updater({"-r", "/volume1"});

    expect_ended_with_16(r);
    EXPECT_TRUE(
        logged(r, e2e::kSourcePosition + R"(Failed to open checksum\.tarn \[Invalid argument\])"));
    EXPECT_TRUE(logged(r, e2e::kSourcePosition +
                              R"(Fail to get update \[hda1\.tgz\] to checksum\.tarn\.)"));
}

// On a USB boot model the archive is the one image of the boot partition: with none to install,
// the install ends with 16 and the boot partition keeps its files.
TEST_F(UsbBootFifo, ArchiveEndsWith16WithTheBootPartitionAsItWas) {
    build_boot_package({});
    replace_with_fifo(root_, kArchive);

    tarnsim::RunResult r = run_updater();

    expect_ended_with_16(r);
}

} // namespace
