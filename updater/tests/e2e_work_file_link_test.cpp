// Links that another local user plants at the updater's fixed names in "/tmp" (the work files,
// the read-back folder and the message file) in the emulated appliance: what they point at is
// neither written nor created, and the run ends with the status that tells what happened.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_boot_partition_support.h"
#include "e2e_flash_support.h"

namespace {

using e2e::logged;
using e2e::messages_of;

constexpr uid_t kOtherUser = 65534;

struct LinkTarget {
    const char *name;
    const char *path;
    bool exists; // the target is there before the run
};

void PrintTo(const LinkTarget &target, std::ostream *out) {
    *out << target.path;
}

const LinkTarget kSettingsFile{"SettingsFile", "/etc.defaults/tarninfo.conf", true};
const LinkTarget kSettingsFolder{"SettingsFolder", "/etc.defaults", true};
const LinkTarget kMissingFile{"MissingFile", "/etc/nologin", false};

/* What a path holds: nothing, the bytes of a file, or the names and bytes in a folder. */
std::optional<std::string> snapshot(const tarnsim::SimRoot &root, const std::string &path) {
    const std::filesystem::path host = root.host(path);
    if (!std::filesystem::exists(host)) {
        return std::nullopt;
    }
    if (!std::filesystem::is_directory(host)) {
        return root.read(path);
    }
    std::string listing;
    for (const auto &entry : std::filesystem::directory_iterator(host)) {
        const std::string name = entry.path().filename().string();
        listing += name + "\n" + snapshot(root, path + "/" + name).value_or("") + "\n";
    }
    return listing;
}

/* A link that another user planted at a fixed name in "/tmp", and what its target held. */
class PlantedLink {
  public:
    PlantedLink(const tarnsim::SimRoot &root, const std::string &at, const LinkTarget &target)
        : root_(root), target_(target.path), before_(snapshot(root, target.path)) {
        EXPECT_EQ(before_.has_value(), target.exists) << target.path;
        const std::string link = root.host(at);
        std::filesystem::create_directories(root.host("/tmp"));
        std::filesystem::remove(link);
        EXPECT_EQ(symlink(target.path, link.c_str()), 0) << link;
        EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0) << link;
    }

    void expect_target_untouched() const {
        EXPECT_EQ(snapshot(root_, target_), before_) << target_;
    }

  private:
    const tarnsim::SimRoot &root_;
    std::string target_;
    std::optional<std::string> before_;
};

// The boot loader comparison copies the image to "/tmp/imgbuff.tmp": the planted link is removed
// and the copy goes into a file of the run's own, so the changed boot loader is still written.
class ImageBufferLink : public e2e::FlashAppliance,
                        public testing::WithParamInterface<LinkTarget> {};

TEST_P(ImageBufferLink, IsNotFollowedAndTheBootLoaderIsStillCompared) {
    const std::string bootLoader = tarnsim::flash_image_bytes(9, 0x30000);
    build_flash_package(
        {{"RedBoot.msys", bootLoader}, {"zImage", "kernel"}, {"rd.bin", "ramdisk"}});
    PlantedLink planted(root_, "/tmp/imgbuff.tmp", GetParam());

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(messages_of(r));
    planted.expect_target_untouched();
    EXPECT_EQ(root_.read("/dev/mtd0").substr(0, bootLoader.size()), bootLoader);
    EXPECT_FALSE(root_.exists("/tmp/imgbuff.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Targets, ImageBufferLink, testing::Values(kSettingsFile, kMissingFile),
                         e2e::CaseName());

// The install collects the new checksum list in "/tmp/checksum.tarn.tmp": the planted link is
// removed first and the list is created afresh, so the partition gets exactly the package's line.
class NewListLink : public e2e::UsbBootAppliance, public testing::WithParamInterface<LinkTarget> {};

TEST_P(NewListLink, IsNotFollowedAndTheInstallCompletes) {
    build_boot_package({});
    PlantedLink planted(root_, "/tmp/checksum.tarn.tmp", GetParam());

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(messages_of(r));
    planted.expect_target_untouched();
    const std::string archive = root_.read(e2e::kUpdaterDir + "/hda1.tgz");
    EXPECT_EQ(boot_file("checksum.tarn"), e2e::checksum_line("hda1.tgz", archive));
    EXPECT_FALSE(std::filesystem::is_symlink(root_.host("/tmp/checksum.tarn.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Targets, NewListLink, testing::Values(kSettingsFile, kMissingFile),
                         e2e::CaseName());

/* A UBIFS model whose verification needs the given work name in "/tmp". */
class UbifsWorkLink : public e2e::BootPartitionAppliance,
                      public testing::WithParamInterface<LinkTarget> {
  protected:
    UbifsWorkLink() : BootPartitionAppliance(e2e::BootMedium::Ubifs) {}

    /* The verification failed, the rollback put the installed files back: status 21. */
    void expect_restored(const tarnsim::RunResult &r) const {
        EXPECT_EQ(r.status, 21) << testing::PrintToString(messages_of(r));
        EXPECT_TRUE(logged(r, e2e::kSourcePosition + "failed to verify images"));
        EXPECT_EQ(boot_file("hda1.tgz"), installedArchive_);
        EXPECT_EQ(boot_file("checksum.tarn"), installedList_);
        EXPECT_EQ(root_.read("/tmp/update.progress").substr(0, 6), "P:-21:");
    }
};

// The checksum tool's output goes to "/tmp/cksum.tmp": a link there is refused, the checksum
// list cannot be checked, and the run fails honestly with the installed files put back.
class ChecksumWorkLink : public UbifsWorkLink {};

TEST_P(ChecksumWorkLink, IsRefusedAndTheRunFailsWithTheFilesRestored) {
    build_boot_package({});
    PlantedLink planted(root_, "/tmp/cksum.tmp", GetParam());

    tarnsim::RunResult r = run_updater();

    expect_restored(r);
    planted.expect_target_untouched();
    EXPECT_TRUE(std::filesystem::is_symlink(root_.host("/tmp/cksum.tmp")));
}

INSTANTIATE_TEST_SUITE_P(Targets, ChecksumWorkLink, testing::Values(kSettingsFile, kMissingFile),
                         e2e::CaseName());

// The raw partitions are read back into "/tmp/mtdImage": a link there (to a folder or to nothing)
// is refused, so nothing can be dumped through it; the verification fails and is rolled back.
class ReadBackFolderLink : public UbifsWorkLink {};

TEST_P(ReadBackFolderLink, IsRefusedAndTheRunFailsWithTheFilesRestored) {
    build_boot_package({});
    PlantedLink planted(root_, "/tmp/mtdImage", GetParam());

    tarnsim::RunResult r = run_updater();

    expect_restored(r);
    planted.expect_target_untouched();
    EXPECT_TRUE(logged(r, e2e::kSourcePosition + "Fail to verify MTD image"));
}

INSTANTIATE_TEST_SUITE_P(Targets, ReadBackFolderLink,
                         testing::Values(kSettingsFolder, kMissingFile), e2e::CaseName());

// A folder of another user under the read-back name is refused the same way: its owner could
// plant links inside it.
TEST_F(ReadBackFolderLink, FolderOfAnotherUserIsRefused) {
    build_boot_package({});
    root_.mkdir("/tmp/mtdImage");
    ASSERT_EQ(chown(root_.host("/tmp/mtdImage").c_str(), kOtherUser, kOtherUser), 0);

    tarnsim::RunResult r = run_updater();

    expect_restored(r);
    EXPECT_TRUE(logged(r, e2e::kSourcePosition +
                              R"(work folder \[/tmp/mtdImage\] is not ours, refused: .*)"));
}

/* A package whose system does not fit the system partition: the analysis ends with 16 and
 * writes its sentence to the message file. */
class MessageFile : public e2e::UpdaterAppliance {
  protected:
    void SetUp() override {
        UpdaterAppliance::SetUp();
        if (!IsSkipped()) {
            write_package(e2e::with(e2e::package_release(), "extractsize", "351192"));
        }
    }

    void expect_ended_with_16(const tarnsim::RunResult &r) const {
        EXPECT_EQ(r.status, 16) << testing::PrintToString(messages_of(r));
        EXPECT_EQ(root_.read("/tmp/update.progress"), "A:-16:      ");
        EXPECT_TRUE(logged(r, e2e::kSourcePosition +
                                  e2e::regex_escape("Failed to accomplish the update! (errno = "
                                                    "16)")));
    }
};

class MessageFileLink : public MessageFile, public testing::WithParamInterface<LinkTarget> {};

// The sentence is lost rather than written through the link or read from its target.
TEST_P(MessageFileLink, IsNotFollowed) {
    PlantedLink planted(root_, "/tmp/update.message", GetParam());

    tarnsim::RunResult r = run_updater();

    expect_ended_with_16(r);
    planted.expect_target_untouched();
    EXPECT_TRUE(std::filesystem::is_symlink(root_.host("/tmp/update.message")));
}

INSTANTIATE_TEST_SUITE_P(Targets, MessageFileLink, testing::Values(kSettingsFile, kMissingFile),
                         e2e::CaseName());

// A FIFO under the name (nobody writes to it) would keep the writer waiting for ever: the run
// ends at once with its result and the FIFO stays as it was.
TEST_F(MessageFile, FifoIsNotWaitedOn) {
    root_.mkdir("/tmp");
    ASSERT_EQ(mkfifo(root_.host("/tmp/update.message").c_str(), 0666), 0);

    tarnsim::RunResult r = run_updater();

    expect_ended_with_16(r);
    EXPECT_TRUE(std::filesystem::is_fifo(root_.host("/tmp/update.message")));
}

// Without anything planted the sentence is written as usual.
TEST_F(MessageFile, IsWrittenWhenTheNameIsFree) {
    tarnsim::RunResult r = run_updater();

    expect_ended_with_16(r);
    EXPECT_EQ(root_.read("/tmp/update.message"),
              "extramsg=\"System volume is insufficient to extract upgrade patch, please backup "
              "all files and restore to factory default.\"\n");
}

} // namespace
