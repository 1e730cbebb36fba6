// Flash directories and packages that the real updater must refuse in the emulated appliance:
// each ends the run with its result before a single erase, leaving the flash as it was.
#include <map>
#include <string>
#include <vector>

#include "e2e_flash_support.h"

namespace {

using tarnsim::FisEntry;
using Entries = std::vector<FisEntry>;

const std::map<std::string, std::string> kSmallImages = {{"zImage", std::string(1000, 'z')},
                                                         {"rd.bin", std::string(1500, 'r')}};

std::string image_of(std::size_t size) {
    return tarnsim::flash_image_bytes(7, size);
}

std::string directory_of(const Entries &entries) {
    return tarnsim::fis_directory_bytes(entries, e2e::kEraseBlock);
}

Entries with_entry(Entries entries, const std::string &name, const FisEntry &replacement) {
    for (FisEntry &entry : entries) {
        if (entry.name == name) {
            entry = replacement;
        }
    }
    return entries;
}

struct BadInput {
    std::string name;
    std::map<std::string, std::string> images;
    /* Bytes of the FIS directory partition made from the installed entries; none: as installed. */
    std::string (*directory)(const Entries &installed);
    int result;
    std::string logLine; /* regular expression of a line the run logs */
};

const BadInput kBadInputs[] = {
    {"DirectoryWithoutErasedEntry", kSmallImages,
     [](const Entries &installed) {
         // Valid entries up to the end of the partition: the read runs off its end.
         Entries full = installed;
         for (std::size_t i = full.size(); i < e2e::kEraseBlock / 256; ++i) {
             full.push_back({"spare" + std::to_string(i), 0x6A0000, 0, 0});
         }
         return tarnsim::fis_entry_bytes(full);
     },
     18, R"(TARNMTDGetPartitionInfo\(\d+\): failed to read from /dev/mtd5\(errno = \d+\))"},
    {"DuplicateName", kSmallImages,
     [](const Entries &installed) {
         Entries entries = installed;
         entries.push_back({"zImage", 0x6A0000, 0x200000, 0x1000});
         return directory_of(entries);
     },
     19, R"(UPDTInitPatchInfo\(\d+\): partition \[zImage\] appears 2 times in the FIS directory)"},
    {"NoFisDirectoryEntry", kSmallImages,
     [](const Entries &installed) {
         return directory_of(Entries(installed.begin(), installed.end() - 1));
     },
     19, R"(UPDTInitPatchInfo\(\d+\): flashsize == 0)"},
    {"PartitionEndBeyond32Bits", kSmallImages,
     [](const Entries &installed) {
         return directory_of(with_entry(installed, "zImage", {"zImage", 0xFFF00000, 0x200000, 0}));
     },
     19,
     R"(UPDTInitPatchInfo\(\d+\): partition \[zImage\] has invalid sizes in the FIS directory)"},
    {"FisDirectoryEndBeyond32Bits", kSmallImages,
     [](const Entries &installed) {
         return directory_of(
             with_entry(installed, "FIS Directory", {"FIS Directory", 0xFFFF0000, 0x40000, 0}));
     },
     19,
     R"(UPDTInitPatchInfo\(\d+\): partition \[FIS Directory\] has invalid sizes in the FIS directory)"},
    {"DataLengthBeyond31Bits", kSmallImages,
     [](const Entries &installed) {
         return directory_of(
             with_entry(installed, "rd.gz", {"rd.gz", 0x240000, 0x400000, 0x80000001}));
     },
     19, R"(UPDTInitPatchInfo\(\d+\): partition \[rd.gz\] has invalid sizes in the FIS directory)"},
    {"ImageBeyondItsFixedPartition",
     {{"vendor", image_of(0x40000)}},
     nullptr,
     19,
     R"(UPDTInitPatchInfo\(\d+\): file \[vendor\] does not fit the fixed partition \[vendor\])"},
    {"PartitionToMoveWithoutItsImage",
     {{"zImage", image_of(0x210000)}},
     nullptr,
     19,
     R"(UPDTInitPatchInfo\(\d+\): partition \[rd.gz\] has to move but file \[rd.bin\] is not in the package)"},
    // 24 + 31 blocks against the 53 from the start of RedBoot to the end of the directory.
    {"ImagesTogetherBeyondTheFlash",
     {{"zImage", image_of(0x300000)}, {"rd.bin", image_of(0x3E0000)}},
     nullptr,
     19,
     R"(UPDTInitPatchInfo\(\d+\): the binary size exceeds flash size limit\(total = 55\))"},
    {"ImageBeyondTheWholeFlash",
     {{"zImage", image_of(0x700000)}},
     nullptr,
     19,
     R"(UPDTInitPatchInfo\(\d+\): the binary size exceeds flash size limit\(total = 56\))"},
    {"EmptyImage",
     {{"zImage", ""}, {"rd.bin", image_of(1500)}},
     nullptr,
     19,
     R"(UPDTInitPatchInfo\(\d+\): file \[zImage\] is empty)"},
};

class FlashBadInput : public e2e::FlashAppliance, public testing::WithParamInterface<BadInput> {};
class FlashBadInputApply : public e2e::FlashAppliance {};

TEST_P(FlashBadInput, EndsWithItsResultBeforeAnythingIsErased) {
    const BadInput &c = GetParam();
    build_flash_package(c.images);
    if (c.directory != nullptr) {
        root_.write(e2e::kDirectoryDevice, c.directory(entries_));
    }
    const std::map<std::string, std::string> before = flash_contents();
    // An erase that fails if it is ever tried: its count shows whether one was.
    for (const auto &[device, contents] : before) {
        inject("erase_fail", device, 1);
    }

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, c.result) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_TRUE(e2e::logged(r, c.logLine)) << testing::PrintToString(e2e::messages_of(r));
    const std::string code = std::to_string(c.result);
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-" + code + ":      ");
    EXPECT_TRUE(e2e::logged(
        r, e2e::kSourcePosition +
               e2e::regex_escape("Failed to accomplish the update! (errno = " + code + ")")));
    for (const auto &[device, contents] : before) {
        EXPECT_EQ(injections_left("erase_fail", device), 1) << device << " was erased";
    }
    // The apply unlocks each partition before it erases it; the emulated kernel logs unlocks.
    EXPECT_FALSE(root_.exists("/.sim/flash/lock.log")) << root_.read("/.sim/flash/lock.log");
    expect_flash_unchanged(before);
    expect_nothing_staged();
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashBadInput, testing::ValuesIn(kBadInputs), e2e::CaseName());

// A plan that needs a block no partition can lend fails in the apply's resize step: after the
// backup and before any write, so the rollback finds every partition as it was.
TEST_F(FlashBadInputApply, NoPartitionWithASpareBlockFailsTheApplyAndKeepsTheFlash) {
    build_flash_package({{"zImage", image_of(0x210000)}, {"rd.bin", image_of(0x400000)}});
    const std::map<std::string, std::string> before = flash_contents();

    tarnsim::RunResult r = run_updater();

    EXPECT_EQ(r.status, 20) << testing::PrintToString(e2e::messages_of(r));
    EXPECT_EQ(root_.read("/tmp/update.progress"), "P:-20:      ");
    for (const std::string &line :
         std::vector<std::string>{R"(UPDTDoPatch\(\d+\): NEED RESIZE THE PARTITION)",
                                  R"(ErrUPDTAdjustPartitionSize\(\d+\): negative balance)",
                                  R"(UPDTDoPatch\(\d+\): fail to resize)",
                                  e2e::kSourcePosition + "fail to patch new binaries!!"}) {
        EXPECT_TRUE(e2e::logged(r, line)) << line;
    }
    expect_flash_unchanged(before);
    expect_nothing_staged();
}

} // namespace
