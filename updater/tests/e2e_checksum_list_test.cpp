/* The boot partition checksum list checked against real files in the emulated appliance: regular
 * files through the appliance's checksum tool, and real block and character devices, named pipes,
 * empty files and symbolic links with their fixed values. Each case is a directory and a list;
 * the fixture program checksum_list_probe prints the verification's result code. */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "e2e_support.h"
#include "sim_root.h"

namespace {

// The probe is installed into the appliance in SetUp, and it is run there with the directory and
// an optional "required".
const std::string kProbe = "/usr/bin/checksum_list_probe";
const std::string kDir = "/tmp/bootmnt";
const std::string kTen = "0123456789";

/* The checksum tool's first word for these bytes (CRC-32 of ISO 3309, computed here by zlib). */
std::string crc_of(const std::string &bytes) {
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size()));
    return std::to_string(crc);
}

/* A data line for a regular file: checksum, size, name, position, sample. */
std::string data_line(const std::string &bytes, const std::string &name, int64_t position,
                      int64_t sample) {
    return crc_of(bytes) + " " + std::to_string(bytes.size()) + " " + name + " " +
           std::to_string(position) + " " + std::to_string(sample) + "\n";
}

// One verification: files builds the directory, list becomes its checksum.tarn, trailerRequired
// adds "required" to the probe's arguments, and expected is the result code the probe must print.
struct ListCase {
    std::string name;
    /* Files of the directory, created from the host side into the appliance's root. */
    std::function<void(const tarnsim::SimRoot &)> files;
    std::string list;
    bool trailerRequired;
    std::string expected;
};

void ten_bytes(const tarnsim::SimRoot &root) {
    root.write(kDir + "/ten", kTen);
}

void make_node(const tarnsim::SimRoot &root, const std::string &name, mode_t mode) {
    std::string path = root.host(kDir + "/" + name).string();
    // Every node gets device number 1,3. An ASSERT here only ends this helper, and the test then
    // goes on.
    ASSERT_EQ(mknod(path.c_str(), mode, makedev(1, 3)), 0) << path;
}

void special_files(const tarnsim::SimRoot &root) {
    root.mkdir(kDir);
    make_node(root, "blk", S_IFBLK | 0600);
    make_node(root, "chr", S_IFCHR | 0600);
    make_node(root, "fifo", S_IFIFO | 0600);
    root.write(kDir + "/empty", "");
    std::string link = root.host(kDir + "/lnk").string();
    // The target "target12" is 8 characters, which is why the link's line has size 8 and the case
    // with 9 is refused.
    ASSERT_EQ(symlink("target12", link.c_str()), 0);
}

// Bytes 4 to 7 of "0123456789" add up to 214; "abc" to 294.
const std::string kTenLine = data_line(kTen, "ten", 18, 214);

// In the special-file trailer, 8 is the sum of the sizes (0+0+0+0+8), 308 the sum of the positions
// (117+130+51+0+10) and 8959 the sum of the samples (2552+1814+1824+2767+2). For "abc", position 3
// equals the size and 294 is 97+98+99.
const std::vector<ListCase> kCases = {
    {"SampleMovesBackWhenFewerThanFourBytesRemain", ten_bytes, kTenLine, false, "0x0000"},
    {"FileUnderFourBytesSumsAllItsBytes",
     [](const tarnsim::SimRoot &root) { root.write(kDir + "/abc", "abc"); },
     data_line("abc", "abc", 3, 294), false, "0x0000"},
    {"BlanksAndTabsSeparateWords", ten_bytes, "  " + crc_of(kTen) + "\t10 \tten\t18   214\n", false,
     "0x0000"},
    {"PositionBelowSize", ten_bytes, data_line(kTen, "ten", 5, 214), false, "0x3200"},
    {"SampleDiffers", ten_bytes, data_line(kTen, "ten", 18, 215), false, "0x3800"},
    {"ChecksumDiffers", ten_bytes, "1" + kTenLine, false, "0x3800"},
    {"SizeDiffers", ten_bytes, crc_of(kTen) + " 11 ten 18 214\n", false, "0x3800"},
    {"MissingFile", ten_bytes, kTenLine + data_line(kTen, "gone", 18, 214), false, "0x2700"},
    {"EmptyLineAfterData", ten_bytes, kTenLine + "\n", false, "0x3800"},
    {"NoDataLines", ten_bytes, "", false, "0x3800"},
    {"OnlyTrailer", ten_bytes, "# Tarncksum 0 0 0\n", false, "0x3800"},
    {"MissingWord", ten_bytes, crc_of(kTen) + " 10 ten 18\n", false, "0x3800"},
    {"OverlongWord", ten_bytes, "1234567890123456 10 ten 18 214\n", false, "0x3800"},
    {"NumberWordNotANumber", ten_bytes, crc_of(kTen) + " 10 ten 1x 214\n", false, "0x3800"},
    {"OverlongLine", ten_bytes, kTenLine + std::string(600, 'x') + "\n", false, "0x3800"},
    {"MatchingTrailerEndsTheList", ten_bytes,
     kTenLine + "# Tarncksum 10 18 214\nnot a line at all\n", true, "0x0000"},
    {"TrailerWithoutBlank", ten_bytes, kTenLine + "#Tarncksum 10 18 214\n", true, "0x0000"},
    {"TrailerSizeSumOffByOne", ten_bytes, kTenLine + "# Tarncksum 11 18 214\n", false, "0x3800"},
    {"TrailerOtherKeyword", ten_bytes, kTenLine + "# Checksums 10 18 214\n", false, "0x3800"},
    {"TrailerRequiredButMissing", ten_bytes, kTenLine, true, "0x3800"},
    {"SpecialFilesHaveFixedValues", special_files,
     "0 0 blk 117 2552\n0 0 chr 130 1814\n0 0 fifo 51 1824\n0 0 empty 0 2767\n0 8 lnk 10 2\n"
     "# Tarncksum 8 308 8959\n",
     true, "0x0000"},
    {"BlockDeviceWithCharacterValue", special_files, "0 0 blk 130 1814\n", false, "0x3800"},
    {"PipeWithNonZeroSize", special_files, "0 1 fifo 51 1824\n", false, "0x3800"},
    {"LinkSizeIsItsTargetLength", special_files, "0 9 lnk 10 1\n", false, "0x3800"},
    {"LinkPositionBelowItsSize", special_files, "0 8 lnk 7 0\n", false, "0x3200"},
    {"DirectoryCannotBeChecksummed",
     [](const tarnsim::SimRoot &root) {
         // A directory with a 5000-byte file inside is listed with size 4096 and expects 0x8100,
         // whatever the numbers in its line.
         root.mkdir(kDir + "/sub");
         root.write(kDir + "/sub/file", std::string(5000, 'a'));
     },
     "0 4096 sub 4096 0\n", false, "0x8100"},
};

class ChecksumListE2E : public testing::TestWithParam<ListCase> {
  protected:
    void SetUp() override {
        tarnsim::require_root();
        // When root is missing the test is skipped, so the probe is never installed.
        if (IsSkipped()) {
            return;
        }
        root.install(tarnsim::build_dir() / "bin" / "checksum_list_probe", kProbe);
        root.mkdir(kDir);
    }

    // The probe's exit status must be 0; the verification's outcome arrives only as the code it
    // prints on stdout.
    std::string verify(bool trailerRequired) const {
        std::vector<std::string> argv = {kProbe, kDir};
        if (trailerRequired) {
            argv.push_back("required");
        }
        tarnsim::RunResult result = root.run(argv);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    tarnsim::SimRoot root;
};

TEST_P(ChecksumListE2E, ResultCode) {
    const ListCase &c = GetParam();
    // The files are created before the list is written, so checksum.tarn is also present in the
    // directory but has no line of its own.
    c.files(root);
    root.write(kDir + "/checksum.tarn", c.list);
    EXPECT_EQ(verify(c.trailerRequired), c.expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(Lists, ChecksumListE2E, testing::ValuesIn(kCases), e2e::CaseName());

// Neither files nor a list are written here; with only the empty directory from SetUp, the probe
// must report 0x0900.
TEST_F(ChecksumListE2E, MissingListCannotBeOpened) {
    EXPECT_EQ(verify(false), "0x0900\n");
}

} // namespace
