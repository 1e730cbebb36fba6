// Staging of a complete update on the first volume: the system archive decompressed when the
// volume has room for what the package announces (or when asked to), moved as it is otherwise;
// the packages and the index database moved beside it; and a flash driver buffer that the
// kernel will not take back turning a finished update into a failure.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_flash_support.h"

namespace {

using e2e::package_release;
using e2e::with;

const std::string kArchive = e2e::kUpdaterDir + "/hda1.tgz";
const std::string kDecompressed = "/volume1/TarnUpgrade.tar";
const std::string kMoved = "/volume1/TarnUpgrade.tar.gz";

struct StagingCase {
    std::string name;
    std::string extractSize; /* KiB the unpacked system announces */
    std::string otherSizes;  /* packageextractsize and indexdbextractsize */
    std::vector<std::string> args;
    bool decompressed;
    std::string choiceLine; /* the line that explains the choice, after "file:line " */
};

void PrintTo(const StagingCase &c, std::ostream *out) {
    *out << c.name;
}

/* A flash model with a package of small images unpacked on the first volume. */
class StagedUpdate : public e2e::FlashPackageAppliance {
  protected:
    StagedUpdate() : FlashPackageAppliance({{"zImage", "kernel"}, {"rd.bin", "ramdisk"}}) {}
};

class Staging : public StagedUpdate, public testing::WithParamInterface<StagingCase> {};

TEST_P(Staging, ChoosesBetweenDecompressionAndMoveByAnnouncedSizeAndFreeSpace) {
    const StagingCase &c = GetParam();
    write_package(with(with(with(package_release(), "extractsize", c.extractSize),
                            "packageextractsize", c.otherSizes),
                       "indexdbextractsize", c.otherSizes));
    const std::string archive = root_.read(kArchive);

    tarnsim::RunResult r = run_updater(c.args);

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    if (c.decompressed) {
        EXPECT_TRUE(
            e2e::logged(r, e2e::kSourcePosition + "Decompress hda1.tgz to TarnUpgrade.tar"));
        EXPECT_NE(root_.read(kDecompressed).find("new release\n"), std::string::npos);
        EXPECT_FALSE(root_.exists(kMoved));
    } else {
        EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "Move hda1.tgz to TarnUpgrade.tar.gz"));
        EXPECT_EQ(root_.read(kMoved), archive);
        EXPECT_FALSE(root_.exists(kArchive));
        EXPECT_FALSE(root_.exists(kDecompressed));
    }
    if (!c.choiceLine.empty()) {
        EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + c.choiceLine))
            << testing::PrintToString(e2e::messages_of(r));
    }
}

// The 64 MiB volume has about 60000 KiB free once the package is on it.
INSTANTIATE_TEST_SUITE_P(
    Choice, Staging,
    testing::Values(
        StagingCase{"RoomForTheAnnouncedSizeDecompresses", "1000", "100", {}, true, ""},
        StagingCase{"TooLittleRoomMovesTheArchive",
                    "200000",
                    "100",
                    {},
                    false,
                    R"(Require 210440 KB > free space \d+ KB)"},
        StagingCase{"DecompressOptionIgnoresTheRoom", "200000", "100", {"-x"}, true, ""},
        StagingCase{"NoAnnouncedSizeMovesTheArchive", "0", "0", {}, false, "Bad parameters 0"}),
    e2e::CaseName());

struct BrokenStagingCase {
    std::string name;
    std::string file;        /* replaced by a text file */
    std::string extractSize; /* chooses decompression or move */
};

class BrokenStaging : public StagedUpdate, public testing::WithParamInterface<BrokenStagingCase> {};

// A staging tool that cannot be run, or an archive it cannot unpack, fails the staging after the
// flash was written: nothing stays staged and the flash is put back.
TEST_P(BrokenStaging, EndsWith26AndRestoresTheFlash) {
    const BrokenStagingCase &c = GetParam();
    write_package(with(package_release(), "extractsize", c.extractSize));
    root_.write(c.file, "neither a program nor an archive\n", 0644);
    const std::map<std::string, std::string> before = flash_contents();

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 26) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "C:-26:      ");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "Fail to move/extract hda1 and packages!!"));
    EXPECT_FALSE(e2e::logged(r, ".*" + e2e::regex_escape(e2e::kCompleted)));
    expect_nothing_staged();
    expect_flash_unchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Staging, BrokenStaging,
                         testing::Values(BrokenStagingCase{"DecompressorCannotRun", "/usr/bin/xz",
                                                           "1000"},
                                         BrokenStagingCase{"MoveCannotRun", "/bin/mv", "200000"},
                                         BrokenStagingCase{"ArchiveIsNotXz", kArchive, "1000"}),
                         e2e::CaseName());

// While the archive is decompressed, phase C advances with the unpacked size against the size
// the package announces (1000 KiB), up to 70. A decompressor that stops half-way notes the
// progress file after the updater had time to look at the output.
TEST_F(StagedUpdate, DecompressionAdvancesThePhaseWithTheUnpackedSize) {
    const std::string seen = "/tmp/progress-while-unpacking";
    root_.write("/usr/bin/xz",
                "#!/bin/sh\nhead -c 409600 /dev/zero\nsleep 3\ncat /tmp/update.progress >> " +
                    seen + "\necho >> " + seen + "\nhead -c 614400 /dev/zero\nsleep 3\n" +
                    "cat /tmp/update.progress >> " + seen + "\n",
                0755);

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    // 400 KiB: 40 percent of the archive, 28 of the phase; all of it: 70. One more blank is left
    // over from the longer "P:100:" record written over in place.
    EXPECT_EQ(root_.read(seen), "C:28:       \nC:70:       ");
    EXPECT_EQ(root_.read(kDecompressed).size(), 1024000U);
}

TEST_F(StagedUpdate, PackagesAndIndexDatabaseAreMovedBesideTheSystem) {
    root_.write(e2e::kUpdaterDir + "/packages/photo.tpk", "photo package");
    root_.write(e2e::kUpdaterDir + "/indexdb.tgz", "index database");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/volume1/TarnUpgradePackages/photo.tpk"), "photo package");
    EXPECT_EQ(root_.read("/volume1/TarnUpgradeIndexdb.tgz"), "index database");
    EXPECT_FALSE(root_.exists(e2e::kUpdaterDir + "/packages"));
    EXPECT_FALSE(root_.exists(e2e::kUpdaterDir + "/indexdb.tgz"));
}

// What an earlier staging left under the four names is gone: an old packages folder (which
// "mv -f" would otherwise receive the new one into), a folder where the archive goes, a stale
// archive of the other form and an old index database without a new one.
TEST_F(StagedUpdate, LeftoversOfAnEarlierStagingAreRemovedFirst) {
    root_.write(e2e::kUpdaterDir + "/packages/photo.tpk", "photo package");
    root_.write("/volume1/TarnUpgradePackages/old.tpk", "old package");
    root_.write("/volume1/TarnUpgrade.tar.gz/inside", "folder where the archive goes");
    root_.write(kDecompressed, "stale decompressed archive");
    root_.write("/volume1/TarnUpgradeIndexdb.tgz", "old index database");

    tarnsim::RunResult r = run_updater();

    ASSERT_EQ(r.status, 0) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/volume1/TarnUpgradePackages/photo.tpk"), "photo package");
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgradePackages/old.tpk"));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgradePackages/packages"));
    EXPECT_FALSE(root_.exists("/volume1/TarnUpgradeIndexdb.tgz"));
    EXPECT_EQ(root_.exists(kDecompressed), !root_.exists(kMoved));
    EXPECT_FALSE(std::filesystem::is_directory(root_.host(kMoved)));
    EXPECT_NE(root_.read(root_.exists(kDecompressed) ? kDecompressed : kMoved),
              "stale decompressed archive");
    EXPECT_TRUE(e2e::logged(
        r, e2e::kSourcePosition + "remove /volume1/TarnUpgradePackages left by an earlier update"));
}

// The buffer is given back in the final step, after the rollback step has been passed: the
// update stays on the boot media and staged, but the run reports the refusal.
TEST_F(StagedUpdate, BufferNotTakenBackAfterACompleteUpdateEndsWith23) {
    root_.write("/.sim/kernel/call405", "ok\n");
    root_.write("/.sim/kernel/call405.release", "16\n");

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 23) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "R:-23:      ");
    EXPECT_EQ(root_.read("/tmp/update.message"),
              "extramsg=\"Please reboot the system and upgrade immediately.\"\n");
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + e2e::regex_escape(e2e::kCompleted)));
    EXPECT_TRUE(e2e::logged(r, e2e::kSourcePosition + "fail to malloc mtd driver buffer, error = "
                                                      "16, Device or resource busy"));
    EXPECT_EQ(root_.read(e2e::kZImageDevice).substr(0, 6), "kernel");
    EXPECT_TRUE(root_.exists(kDecompressed));
    EXPECT_FALSE(root_.exists(e2e::kFlashBackupDir));
}

} // namespace
