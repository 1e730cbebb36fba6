// A whole update of a flash model by the real updater in the emulated appliance: the new images
// land in their partitions and the directory, the system archive is staged, and a partition that
// will not take its image puts the whole flash back as it was.
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "flash_model.h"

namespace {

const std::string kBackupDir = e2e::kUpdaterDir + "/b@ckup";
const std::string kCompleted = "Congratulation!! The update has been completed!!";
const std::string kZImage(1000, 'z');
const std::string kRamdisk(1500, 'r');
/* Devices of the standard model: zImage, rd.gz and the FIS directory. */
const std::string kZImageDevice = "/dev/mtd1";
const std::string kRamdiskDevice = "/dev/mtd2";
const std::string kDirectoryDevice = "/dev/mtd5";
constexpr int kDeviceCount = 6;

class FlashUpdate : public e2e::UpdaterAppliance {
  protected:
    void SetUp() override {
        e2e::UpdaterAppliance::SetUp();
        if (IsSkipped()) {
            return;
        }
        entries_ = tarnsim::install_flash_model(root_, tarnsim::standard_flash_model());
        tarnsim::PackageSpec package;
        package.version = e2e::key_value_text(e2e::package_release());
        package.images = {{"zImage", kZImage}, {"rd.bin", kRamdisk}};
        package.system = {{"etc/motd", "new release\n"}};
        tarnsim::build_package(root_, e2e::kUpdaterDir, package);
        // Settings of the installed release, for the migration that follows the staging.
        root_.write("/etc/tarninfo.conf", "configured=\"yes\"\n");
    }

    std::map<std::string, std::string> flash_contents() const {
        std::map<std::string, std::string> contents;
        for (int i = 0; i < kDeviceCount; ++i) {
            const std::string device = "/dev/mtd" + std::to_string(i);
            contents[device] = root_.read(device);
        }
        return contents;
    }

    void inject(const std::string &kind, const std::string &device, int count) const {
        root_.write("/.sim/faults/" + kind + "/" + device.substr(5), std::to_string(count) + "\n");
    }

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

    std::vector<tarnsim::FisEntry> entries_;
};

// A volume with room for the unpacked system gets it decompressed.
TEST_F(FlashUpdate, CompleteUpdateWritesTheImagesAndStagesTheSystem) {
    root_.add_volume("/volume1", "64M");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    // The final record overwrites the longer "C:100:" one in place, so two more blanks remain.
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    EXPECT_NE(root_.read("/var/log/tarnupdate.log").find(kCompleted + "\n"), std::string::npos);
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + e2e::regex_escape(kCompleted)));
    expect_images_written();
    EXPECT_FALSE(root_.exists(kBackupDir));
    const std::string staged = root_.read("/volume1/TarnUpgrade.tar");
    EXPECT_NE(staged.find("etc/motd"), std::string::npos);
    EXPECT_NE(staged.find("new release\n"), std::string::npos);
}

TEST_F(FlashUpdate, PartitionThatNeverVerifiesRestoresTheWholeFlash) {
    root_.add_volume("/volume1", "64M");
    const std::map<std::string, std::string> before = flash_contents();
    inject("write_corrupt", kZImageDevice, 3);

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-20:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to patch new binaries!!"));
    EXPECT_FALSE(e2e::logged(r, ".*" + e2e::regex_escape(kCompleted)));
    EXPECT_TRUE(flash_contents() == before) << "flash differs after the rollback";
    EXPECT_EQ(tarnsim::read_fis_directory(root_, kDirectoryDevice), entries_);
    EXPECT_FALSE(root_.exists(kBackupDir));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgrade.tar"));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgrade.tar.gz"));
}

TEST_F(FlashUpdate, WriteThatFailsOnceIsRetriedAndTheUpdateCompletes) {
    root_.add_volume("/volume1", "64M");
    inject("write_corrupt", kZImageDevice, 1);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/.sim/faults/write_corrupt/mtd1"), "0\n");
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:0:        ");
    expect_images_written();
    EXPECT_FALSE(root_.exists(kBackupDir));
}

TEST_F(FlashUpdate, UnreadableDirectoryEndsWith18BeforeAnythingIsWritten) {
    root_.add_volume("/volume1", "64M");
    const std::map<std::string, std::string> before = flash_contents();
    inject("open_fail", kDirectoryDevice, 10);

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 18) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-18:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to get partition info"));
    EXPECT_TRUE(flash_contents() == before) << "flash written although the directory was unread";
    EXPECT_FALSE(root_.exists(kBackupDir));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgrade.tar"));
}

} // namespace
