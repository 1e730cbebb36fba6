// The two space rules of phase A at their boundaries, through the real updater in the emulated
// appliance: the system partition (from the partition tool, or the RAID device's real size) and
// the free space of the data volumes (real tmpfs volumes).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::logged;
using e2e::package_release;
using e2e::regex_escape;
using e2e::with;

const std::string &kLine = e2e::kSourcePosition;
const std::string kSysPartitionMessage = "System volume is insufficient to extract upgrade patch, "
                                         "please backup all files and restore to factory default.";

class SpaceRules : public e2e::UpdaterAppliance {
  protected:
    /* A package that fails the model check: a run that gets past the system partition rule
     * ends there with 12 instead of 16. */
    void write_foreign_package(std::int64_t extractSize) const {
        write_package(with(with(package_release(), "unique", "tarn_arm_other"), "extractsize",
                           std::to_string(extractSize)));
    }

    tarnsim::RunResult expect_system_partition(std::int64_t extractSize, std::uint64_t capacity,
                                               bool fits) {
        SCOPED_TRACE("extractsize " + std::to_string(extractSize));
        write_foreign_package(extractSize);
        tarnsim::RunResult r = run_updater();
        const std::int64_t required = extractSize + 10240;
        if (fits) {
            expect_analysis_failure(r, 12, "error_company", "");
            EXPECT_FALSE(logged(r, ".*System Partition is not sufficient.*"));
        } else {
            expect_analysis_failure(r, 16, "error_bootmedia_space", kSysPartitionMessage);
            EXPECT_TRUE(logged(r, kLine + regex_escape("System Partition is not sufficient. (" +
                                                       std::to_string(capacity) + " < " +
                                                       std::to_string(required) + ")")))
                << testing::PrintToString(e2e::messages_of(r));
        }
        return r;
    }
};

struct DiskLayout {
    const char *name;
    std::uint64_t systemSectors;
    std::uint64_t dataSectors;
    std::uint64_t capacity; /* KiB the rule counts */
    bool resizeRoom;        /* partition 3 is big enough for the first-boot resize */
};

class DiskSystemPartition : public SpaceRules, public testing::WithParamInterface<DiskLayout> {};

TEST_P(DiskSystemPartition, CapacityExactlyExtractSizePlusSlackPassesOneKiBLessFails) {
    const DiskLayout &c = GetParam();
    e2e::write_partition_table(root_, "hda",
                               {{1, c.systemSectors}, {2, 1048576}, {3, c.dataSectors}});
    const std::int64_t largest = static_cast<std::int64_t>(c.capacity) - 10240;
    expect_system_partition(largest, c.capacity, true);
    tarnsim::RunResult r = expect_system_partition(largest + 1, c.capacity, false);
    EXPECT_EQ(logged(r, kLine + "System Partition is not resizeable\\. \\(" +
                            std::to_string(c.dataSectors) + "\\)"),
              !c.resizeRoom);
}

INSTANTIATE_TEST_SUITE_P(
    PhaseA, DiskSystemPartition,
    testing::Values(DiskLayout{"Resizable530082", 530082, 1333332, 361431, true},
                    DiskLayout{"Resizable273042", 273042, 2000000, 361431, true},
                    DiskLayout{"NoRoomToResize", 530082, 1333331, 265041, false},
                    DiskLayout{"OtherLayout", 600000, 2000000, 300000, true}),
    e2e::CaseName());

TEST_F(SpaceRules, UnknownSystemPartitionIsTooSmall) {
    e2e::write_partition_table(root_, "hda", {{2, 1048576}, {3, 2000000}});
    write_foreign_package(1000);
    tarnsim::RunResult r = run_updater();
    expect_analysis_failure(r, 16, "error_bootmedia_space", kSysPartitionMessage);
    EXPECT_TRUE(logged(r, kLine + regex_escape("RCPartitionConfigs(/dev/hda1) failed")));
}

class RaidSystemPartition : public SpaceRules {
  protected:
    void SetUp() override {
        SpaceRules::SetUp();
        if (IsSkipped()) {
            return;
        }
        root_.write(e2e::kSysInfo, e2e::key_value_text({{"unique", e2e::kModel},
                                                        {"support_emmc_boot", "no"},
                                                        {"supportraid", "yes"}}));
    }
};

TEST_F(RaidSystemPartition, CapacityIsTheRealSizeOfMd0) {
    const std::filesystem::path image = root_.root().parent_path() / "md0.img";
    tarnsim::SimRoot::make_ext2_image(image, 12288);
    root_.add_image("/dev/md0", image);
    const std::uint64_t capacity = std::filesystem::file_size(image) / 1024;
    ASSERT_EQ(capacity, 12288u);
    const std::int64_t largest = static_cast<std::int64_t>(capacity) - 10240;
    expect_system_partition(largest, capacity, true);
    expect_system_partition(largest + 1, capacity, false);
}

TEST_F(RaidSystemPartition, MissingMd0IsTooSmall) {
    write_foreign_package(1000);
    tarnsim::RunResult r = run_updater();
    expect_analysis_failure(r, 16, "error_bootmedia_space", kSysPartitionMessage);
    EXPECT_TRUE(logged(r, kLine + regex_escape("Failed to open [/dev/md0]")));
}

// Data volume rule. The runs are network installs: a package that passes the rule goes on to the
// disk's root device, which this appliance lacks, and ends with 5 instead of 16.
struct VolumeCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> volumes; /* path, tmpfs size */
    /* packageextractsize: a fixed number, or (when unset) half the free KiB of the first volume
     * plus the offset. */
    std::optional<std::int64_t> packageSize;
    std::int64_t offsetFromHalfFree;
    bool passes;
    std::string message;   /* expected "extramsg" when refused; empty: computed from the size */
    const char *countLine; /* "Find" line; nullptr: none expected */
};

void PrintTo(const VolumeCase &c, std::ostream *out) {
    *out << c.name;
}

class DataVolume : public e2e::UpdaterAppliance, public testing::WithParamInterface<VolumeCase> {
  protected:
    /* KiB available to ordinary users on a volume, as statfs tells it inside the appliance. */
    std::int64_t free_kib(const std::string &volume) const {
        tarnsim::RunResult r = root_.run({"/bin/stat", "-f", "-c", "%S %a", volume});
        EXPECT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        std::int64_t blockSize = 0;
        std::int64_t available = 0;
        in >> blockSize >> available;
        return blockSize * available / 1024;
    }
};

TEST_P(DataVolume, InternalVolumeMustHaveMoreThanTwiceThePackages) {
    const VolumeCase &c = GetParam();
    for (const auto &[path, size] : c.volumes) {
        root_.add_volume(path, size);
    }
    std::int64_t packageSize = 0;
    if (c.packageSize) {
        packageSize = *c.packageSize;
    } else {
        const std::int64_t free = free_kib(c.volumes.front().first);
        ASSERT_GT(free, 0);
        ASSERT_EQ(free % 2, 0) << "an even free size lets the requirement equal it";
        packageSize = free / 2 + c.offsetFromHalfFree;
    }
    write_package(with(package_release(), "packageextractsize", std::to_string(packageSize)));
    std::filesystem::remove(root_.host("/initrd"));

    tarnsim::RunResult r = run_updater();
    if (c.passes) {
        expect_analysis_failure(r, 5, "error_bootmediaop", "");
        EXPECT_TRUE(logged(r, kLine + "CheckPackageSize, err=0"));
    } else {
        std::string message = c.message;
        if (message.empty()) {
            char text[160];
            snprintf(text, sizeof text,
                     "Insufficient capacity for update. Please make sure the volume has at least "
                     "%.2f MB available.",
                     static_cast<double>(2 * packageSize / 1024 + 1));
            message = text;
        }
        expect_analysis_failure(r, 16, "error_bootmedia_space", message);
        EXPECT_TRUE(logged(r, kLine + "CheckPackageSize, err=-1"));
    }
    if (c.countLine != nullptr) {
        EXPECT_TRUE(logged(r, kLine + regex_escape(c.countLine)))
            << testing::PrintToString(e2e::messages_of(r));
    } else {
        EXPECT_FALSE(logged(r, ".*Find \\[.*"));
    }
}

const char *const kOneInternal = "[CheckPackageSize] Find [1] internal volume, external volume "
                                 "count= [0]";

INSTANTIATE_TEST_SUITE_P(
    PhaseA, DataVolume,
    testing::Values(
        VolumeCase{"Asks2MBFor1000KiB",
                   {{"/volume2", "1M"}},
                   1000,
                   0,
                   false,
                   "Insufficient capacity for update. Please make sure the volume has at least "
                   "2.00 MB available.",
                   kOneInternal},
        VolumeCase{"Asks3MBFor1024KiB",
                   {{"/volume2", "1M"}},
                   1024,
                   0,
                   false,
                   "Insufficient capacity for update. Please make sure the volume has at least "
                   "3.00 MB available.",
                   kOneInternal},
        VolumeCase{"ExactlyTheRequiredFreeSpaceIsRefused",
                   {{"/volume2", "3M"}},
                   std::nullopt,
                   0,
                   false,
                   "",
                   kOneInternal},
        // tmpfs counts free space in 4 KiB pages and the requirement is even, so 2 KiB more
        // than required is the smallest surplus a volume can have.
        VolumeCase{"TwoKiBMoreThanRequiredQualifies",
                   {{"/volume2", "3M"}},
                   std::nullopt,
                   -1,
                   true,
                   "",
                   kOneInternal},
        VolumeCase{"LaterInternalVolumeQualifies",
                   {{"/volume2", "1M"}, {"/volume3", "64M"}},
                   1000,
                   0,
                   true,
                   "",
                   "[CheckPackageSize] Find [2] internal volume, external volume count= [0]"},
        // The mount table escapes the blank ("\\040"); the point read back is not a volume.
        VolumeCase{"MountPointWithABlankIsExternal",
                   {{"/volume2", "1M"}, {"/volume3 old", "64M"}},
                   1000,
                   0,
                   false,
                   "",
                   "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"},
        VolumeCase{"OnlyExternalVolumesPass",
                   {{"/volumeUSB1/usbshare", "1M"}},
                   1000000,
                   0,
                   true,
                   "",
                   nullptr},
        VolumeCase{"NoVolumesPass", {}, 1000000, 0, true, "", nullptr}),
    e2e::CaseName());

} // namespace
