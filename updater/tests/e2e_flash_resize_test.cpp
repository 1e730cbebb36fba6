// A kernel that outgrows its partition by one erase block, run by the real updater in the
// emulated appliance: the partition grows, the root image behind it gives up a block and moves,
// and the kernel's partition table, /proc/mtd and the FIS directory all follow. A failure after
// the flash was rewritten, in the apply or in the staging that follows, puts the old layout back.
#include <map>
#include <string>
#include <vector>

#include "e2e_flash_support.h"

namespace {

using e2e::kDirectoryDevice;
using e2e::kEraseBlock;
using e2e::kRamdiskDevice;
using e2e::kZImageDevice;

/* The standard model's zImage partition is 0x200000 bytes: this kernel needs 17 blocks of 16. */
const std::string kZImage = tarnsim::flash_image_bytes(11, 0x210000);
const std::string kRamdisk = tarnsim::flash_image_bytes(12, 0x300000);

std::string erased_to(std::string image, std::size_t size) {
    image.resize(size, '\xFF');
    return image;
}

class FlashResize : public e2e::FlashPackageAppliance {
  protected:
    FlashResize() : FlashPackageAppliance({{"zImage", kZImage}, {"rd.bin", kRamdisk}}) {}

    /* The installed directory after the resize: zImage one block larger, rd.gz (the movable
     * partition with the most spare blocks) one block smaller and one block further on. */
    std::vector<tarnsim::FisEntry> resized_entries() const {
        std::vector<tarnsim::FisEntry> expected = entries_;
        expected[1] = {"zImage", entries_[1].flashBase, entries_[1].size + kEraseBlock,
                       static_cast<std::uint32_t>(kZImage.size())};
        expected[2] = {"rd.gz", entries_[2].flashBase + kEraseBlock, entries_[2].size - kEraseBlock,
                       static_cast<std::uint32_t>(kRamdisk.size())};
        return expected;
    }

    /* The updater, then the kernel's /proc/mtd as the run left it (the emulated /proc lasts
     * one run). */
    tarnsim::RunResult run_updater_and_show_proc_mtd() const {
        return root_.run(
            {"/bin/sh", "-c", e2e::kUpdater + "; status=$?; cat /proc/mtd; exit $status"});
    }
};

TEST_F(FlashResize, GrownKernelMovesTheRootImageAndTheKernelTableAndDirectoryFollow) {
    const std::map<std::string, std::string> before = flash_contents();

    tarnsim::RunResult r = run_updater_and_show_proc_mtd();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    EXPECT_TRUE(e2e::logged(r, e2e::regex_escape("PATCHINFO: part[zImage] file[zImage] "
                                                 "start = [0x00040000] size[0x2097152] "
                                                 "datalen=[0x00210000] nblock[17] balance[-1] "
                                                 "fneedupdate[1]")));
    EXPECT_TRUE(e2e::logged(r, R"(UPDTDoPatch\(\d+\): NEED RESIZE THE PARTITION)"));

    const std::vector<tarnsim::FisEntry> resized = resized_entries();
    EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), resized);
    EXPECT_EQ(tarnsim::read_flash_layout(root_), tarnsim::flash_layout_text(resized, kEraseBlock));
    EXPECT_EQ(r.out, tarnsim::proc_mtd_text(resized, kEraseBlock));
    // Whole partitions compared as one value: a failure names the device, not megabytes of bytes.
    EXPECT_TRUE(root_.read(kZImageDevice) == erased_to(kZImage, resized[1].size)) << kZImageDevice;
    EXPECT_TRUE(root_.read(kRamdiskDevice) == erased_to(kRamdisk, resized[2].size))
        << kRamdiskDevice;
    for (const char *untouched : {"/dev/mtd0", "/dev/mtd3", "/dev/mtd4"}) {
        EXPECT_TRUE(root_.read(untouched) == before.at(untouched)) << untouched;
    }
    EXPECT_FALSE(root_.exists(e2e::kFlashBackupDir));
    EXPECT_TRUE(root_.exists("/volume1/TarnUpgrade.tar"));
}

// The kernel is already moved and written, and the root image's partition moved, when that
// partition will not erase: both go back to their old places and contents.
TEST_F(FlashResize, RootImagePartitionThatWillNotEraseRestoresTheOldLayout) {
    const std::map<std::string, std::string> before = flash_contents();
    inject("erase_fail", kRamdiskDevice, 3);

    tarnsim::RunResult r = run_updater_and_show_proc_mtd();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-20:      ");
    EXPECT_EQ(injections_left("erase_fail", kRamdiskDevice), 0);
    EXPECT_TRUE(e2e::logged(r, R"(UPDTDoPatch: Finish updating \[zImage\])"));
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to patch new binaries!!"));
    expect_flash_unchanged(before);
    EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), entries_);
    EXPECT_EQ(r.out, tarnsim::proc_mtd_text(entries_, kEraseBlock));
    expect_nothing_staged();
}

// Staging comes after the flash is rewritten: a system archive that does not decompress sends
// the run back through the rollback, which restores the old layout too.
TEST_F(FlashResize, SystemArchiveThatDoesNotDecompressRestoresTheFlash) {
    const std::string archive = e2e::kUpdaterDir + "/hda1.tgz";
    const std::string whole = root_.read(archive);
    root_.write(archive, whole.substr(0, whole.size() / 2));
    const std::map<std::string, std::string> before = flash_contents();

    tarnsim::RunResult r = run_updater_and_show_proc_mtd();

    EXPECT_EQ(r.status, 26) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "C:-26:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "Decompress hda1.tgz to TarnUpgrade.tar"));
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "Fail to move/extract hda1 and packages!!"));
    EXPECT_TRUE(e2e::logged(r, R"(UPDTDoPatch: Finish updating \[rd.gz\])"));
    EXPECT_FALSE(e2e::logged(r, ".*" + e2e::regex_escape(e2e::kCompleted)));
    EXPECT_TRUE(
        e2e::logged(r, e2e::kSourcePosition +
                           e2e::regex_escape("Failed to accomplish the update! (errno = 26)")));
    expect_flash_unchanged(before);
    EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), entries_);
    EXPECT_EQ(r.out, tarnsim::proc_mtd_text(entries_, kEraseBlock));
    expect_nothing_staged();
}

} // namespace
