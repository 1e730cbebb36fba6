// A whole update of a flash model by the real updater in the emulated appliance: the new images
// land in their partitions and the directory, the system archive is staged, and a partition that
// will not take its image puts the whole flash back as it was.
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_flash_support.h"

namespace {

using e2e::kDirectoryDevice;
using e2e::kRamdiskDevice;
using e2e::kZImageDevice;

const std::string kZImage(1000, 'z');
const std::string kRamdisk(1500, 'r');

class FlashUpdate : public e2e::FlashPackageAppliance {
  protected:
    FlashUpdate() : FlashPackageAppliance({{"zImage", kZImage}, {"rd.bin", kRamdisk}}) {}

    /* The directory before the run with the two images' new data lengths. */
    std::vector<tarnsim::FisEntry> updated_entries() const {
        std::vector<tarnsim::FisEntry> expected = entries_;
        for (tarnsim::FisEntry &entry : expected) {
            if (entry.name == "zImage") {
                entry.dataLength = static_cast<std::uint32_t>(kZImage.size());
            } else if (entry.name == "rd.gz") {
                entry.dataLength = static_cast<std::uint32_t>(kRamdisk.size());
            }
        }
        return expected;
    }

    void expect_images_written() const {
        EXPECT_EQ(root_.read(kZImageDevice).substr(0, kZImage.size()), kZImage);
        EXPECT_EQ(root_.read(kRamdiskDevice).substr(0, kRamdisk.size()), kRamdisk);
        EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), updated_entries());
    }
};

// A volume with room for the unpacked system gets it decompressed.
TEST_F(FlashUpdate, CompleteUpdateWritesTheImagesAndStagesTheSystem) {
    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    // The final record overwrites the longer "C:100:" one in place, so two more blanks remain.
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    EXPECT_NE(root_.read("/var/log/tarnupdate.log").find(e2e::kCompleted + "\n"),
              std::string::npos);
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + e2e::regex_escape(e2e::kCompleted)));
    expect_images_written();
    EXPECT_FALSE(root_.exists(e2e::kFlashBackupDir));
    const std::string staged = root_.read("/volume1/TarnUpgrade.tar");
    EXPECT_NE(staged.find("etc/motd"), std::string::npos);
    EXPECT_NE(staged.find("new release\n"), std::string::npos);
}

// The backup copies each partition with dd; a dd that notes the progress file before it copies
// shows the value left by the copy before: 20 from the flash method, then one step of 5 for each
// of the six directory entries.
TEST_F(FlashUpdate, BackupAdvancesTheProgressOncePerDirectoryEntry) {
    const std::string seen = "/tmp/progress-before-dd";
    root_.write("/bin/dd",
                "#!/bin/sh\ncat /tmp/update.progress >> " + seen + "\necho >> " + seen +
                    "\nexec /bin/busybox dd \"$@\"\n",
                0755);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    std::vector<std::string> records;
    std::istringstream lines(root_.read(seen));
    const std::regex record(R"(([A-Z]:-?\d+):\s*)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, record)) << line;
        records.push_back(match[1]);
    }
    EXPECT_EQ(records, (std::vector<std::string>{"P:20", "P:30", "P:35", "P:40", "P:45", "P:50"}));
}

TEST_F(FlashUpdate, PartitionThatNeverVerifiesRestoresTheWholeFlash) {
    const std::map<std::string, std::string> before = flash_contents();
    inject("write_corrupt", kZImageDevice, 3);

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-20:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to patch new binaries!!"));
    EXPECT_FALSE(e2e::logged(r, ".*" + e2e::regex_escape(e2e::kCompleted)));
    expect_flash_unchanged(before);
    EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), entries_);
    expect_nothing_staged();
}

// A group update goes without the flash backup, so a failed write is not undone either.
TEST_F(FlashUpdate, GroupUpdateMakesNoBackupAndRestoresNothing) {
    const std::map<std::string, std::string> before = flash_contents();
    inject("write_corrupt", kZImageDevice, 3);

    tarnsim::RunResult r = run_updater({"-g"});

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_FALSE(e2e::logged(r, "UPDTBackupOldPartition\\(\\d+\\): command=.*"));
    EXPECT_FALSE(e2e::logged(r, "UPDTRollBack.*"));
    EXPECT_NE(root_.read(kZImageDevice), before.at(kZImageDevice));
    EXPECT_EQ(root_.read(kRamdiskDevice), before.at(kRamdiskDevice));
    EXPECT_FALSE(root_.exists(e2e::kFlashBackupDir));
}

TEST_F(FlashUpdate, WriteThatFailsOnceIsRetriedAndTheUpdateCompletes) {
    inject("write_corrupt", kZImageDevice, 1);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(injections_left("write_corrupt", kZImageDevice), 0);
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    expect_images_written();
    EXPECT_FALSE(root_.exists(e2e::kFlashBackupDir));
}

TEST_F(FlashUpdate, UnreadableDirectoryEndsWith18BeforeAnythingIsWritten) {
    const std::map<std::string, std::string> before = flash_contents();
    inject("open_fail", kDirectoryDevice, 10);

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 18) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-18:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to get partition info"));
    expect_flash_unchanged(before);
    expect_nothing_staged();
}

struct BootLoaderCase {
    std::string name;
    std::string image; /* RedBoot.msys of the package */
    bool written;
};

class BootLoaderUpdate : public FlashUpdate, public testing::WithParamInterface<BootLoaderCase> {};

// The boot loader image is compared with its partition padded with 0xFF to the partition's
// length: the installed one (same bytes, shorter than the partition) is left alone.
TEST_P(BootLoaderUpdate, IsRewrittenOnlyWhenItDiffersFromThePartition) {
    const BootLoaderCase &c = GetParam();
    build_flash_package({{"RedBoot.msys", c.image}, {"zImage", kZImage}, {"rd.bin", kRamdisk}});
    const std::string installed = root_.read("/dev/mtd0");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(e2e::logged(r, "Skipping RedBoot.msys due to the checksum matches"), !c.written);
    EXPECT_EQ(e2e::logged(r, e2e::regex_escape("UPDTDoPatch: Finish updating [RedBoot]")),
              c.written);
    std::string expected = c.written ? c.image : installed;
    expected.resize(installed.size(), '\xFF');
    EXPECT_TRUE(root_.read("/dev/mtd0") == expected) << "RedBoot partition";
    expect_images_written();
}

INSTANTIATE_TEST_SUITE_P(
    Flash, BootLoaderUpdate,
    testing::Values(BootLoaderCase{"Unchanged", tarnsim::flash_image_bytes(0, 0x30000), false},
                    BootLoaderCase{"Changed", tarnsim::flash_image_bytes(9, 0x30000), true}),
    e2e::CaseName());

} // namespace
