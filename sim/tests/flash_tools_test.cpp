/* The appliance's flash and disk tools on the emulated kernel, and the checksum tool. */
#include "flash_sim_fixture.h"
#include "process_run.h"

#include <gmock/gmock.h>

#include <fstream>

namespace {

// The image is 0x30000 + 17 = 196625 bytes, the length given to the first nanddump, so the dump
// must equal it exactly; pattern 9 differs from the installed zImage pattern 1.
TEST_F(FlashSimTest, EraseWriteDumpRoundTrip) {
    const std::string image = tarnsim::flash_image_bytes(9, 0x30000 + 17);
    root.write("/tmp/zImage", image);
    tarnsim::RunResult result = sh("/usr/tarn/bin/flash_erase /dev/mtd1 0 0 && "
                                   "/usr/tarn/bin/nandwrite -p /dev/mtd1 /tmp/zImage && "
                                   "/usr/tarn/bin/nanddump -l 196625 -f /tmp/dump /dev/mtd1 && "
                                   "/usr/tarn/bin/nanddump -f /tmp/whole /dev/mtd1");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(root.read("/tmp/dump"), image);
    std::string flash = root.read("/dev/mtd1");
    // mtd1 is the 0x200000-byte zImage partition, so everything after the image must read as
    // erased 0xFF.
    EXPECT_EQ(flash, image + std::string(0x200000 - image.size(), static_cast<char>(0xFF)));
    EXPECT_EQ(root.read("/tmp/whole"), flash);
}

TEST_F(FlashSimTest, FlashEraseFailsWithTheDevice) {
    root.write("/.sim/faults/erase_fail/mtd1", "1");
    tarnsim::RunResult result =
        sh("/usr/tarn/bin/flash_erase /dev/mtd1 0 0; echo $?; /usr/tarn/bin/flash_erase "
           "/dev/mtd1 0 0; echo $?; /usr/tarn/bin/flash_erase /dev/mtd9 0 0; echo $?");
    // The expected codes show the fault failing only the first erase of mtd1, and /dev/mtd9
    // failing because the model has only mtd0 to mtd5.
    EXPECT_EQ(result.out, "1\n0\n1\n");
}

TEST_F(FlashSimTest, NandwriteRefusesAnImageLargerThanTheDevice) {
    // mtd3 is the one-erase-block vendor partition of 0x20000 bytes, one byte short of this image.
    root.write("/tmp/big", std::string(0x20001, 'x'));
    tarnsim::RunResult result = sh("/usr/tarn/bin/nandwrite -p /dev/mtd3 /tmp/big");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("does not fit"));
}

TEST_F(FlashSimTest, CorruptedWriteShowsInTheChecksum) {
    root.write("/tmp/img", tarnsim::flash_image_bytes(3, 1000));
    root.write("/.sim/faults/write_corrupt/mtd3", "1");
    tarnsim::RunResult result = sh("for i in 1 2; do /usr/tarn/bin/flash_erase /dev/mtd3 0 0; "
                                   "/usr/tarn/bin/nandwrite -p /dev/mtd3 /tmp/img; "
                                   "/usr/tarn/bin/nanddump -l 1000 -f /tmp/back /dev/mtd3; "
                                   "cksum /tmp/back | cut -d' ' -f1; done; cksum /tmp/img");
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    // Each loop pass prints only the checksum field, and the last line is the full "checksum size
    // name" output for the original image.
    ASSERT_EQ(lines.size(), 3U) << result.out << result.err;
    // The first pass, written under the corruption fault, must read back different bytes, while
    // the second must match the original.
    EXPECT_NE(lines[0] + " 1000 /tmp/img", lines[2]);
    EXPECT_EQ(lines[1] + " 1000 /tmp/img", lines[2]);
}

struct CksumCase {
    const char *name;
    std::vector<std::string> options;
    std::string contents;
    std::string checksumAndSize;
};

class Cksum : public testing::TestWithParam<CksumCase> {};

/* A plain program: runs on the host, no appliance needed. */
TEST_P(Cksum, PrintsChecksumSizeAndName) {
    const CksumCase &c = GetParam();
    // The process ID and case name keep files of concurrent runs and of different cases apart.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("cksum-" + std::to_string(::getpid()) + "-" + c.name);
    std::ofstream(file, std::ios::binary) << c.contents;
    std::vector<std::string> argv = {(tarnsim::build_dir() / "bin" / "sim_cksum").string()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(file.string());
    tarnsim::ProcessResult result = tarnsim::run_process(argv);
    std::filesystem::remove(file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.checksumAndSize + " " + file.string() + "\n");
}

// The cases cover the default algorithm and "-o 3", each with a known input, empty input and, for
// "-o 3", a longer text; the name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Algorithms, Cksum,
    testing::Values(CksumCase{"posix_check", {}, "123456789", "930766865 9"},
                    CksumCase{"posix_empty", {}, "", "4294967295 0"},
                    CksumCase{"crc32_check", {"-o", "3"}, "123456789", "3421780262 9"},
                    CksumCase{"crc32_empty", {"-o", "3"}, "", "0 0"},
                    CksumCase{"crc32_text",
                              {"-o", "3"},
                              "The quick brown fox jumps over the lazy dog",
                              "1095738169 43"}),
    [](const testing::TestParamInfo<CksumCase> &param) { return std::string(param.param.name); });

TEST(CksumTool, FailsForAMissingFileAndAnUnknownAlgorithm) {
    std::string tool = (tarnsim::build_dir() / "bin" / "sim_cksum").string();
    EXPECT_EQ(tarnsim::run_process({tool, "/nonexistent/file"}).status, 1);
    // Both a missing file and algorithm 1 must end with status 1.
    EXPECT_EQ(tarnsim::run_process({tool, "-o", "1", "/etc/hostname"}).status, 1);
}

TEST_F(SimTest, SfdiskAnswersFromTheDiskTable) {
    // The columns are partition number, device, start, end, sector count and type, as 4196351 -
    // 2048 + 1 = 4194304 shows.
    root.write("/.sim/disks/sdb", "1 /dev/sdb1 2048 4196351 4194304 83\n"
                                  "4 /dev/sdb4 4196352 4294967 98616 b\n");
    tarnsim::RunResult result =
        root.run({"/bin/sh", "-c",
                  "/sbin/sfdisk -l -uS -N4 /dev/sdb 2>/dev/null; echo $?; "
                  "/sbin/sfdisk -l -uS -N1 /dev/sdb; echo $?; "
                  "/sbin/sfdisk -l -uS -N3 /dev/sdb; echo $?; /sbin/sfdisk -l -uS -N1 /dev/sdc; "
                  "echo $?"});
    // sfdisk prints the chosen row without its number and exits 0; partition 3 is not in the table
    // and sdc has none, so both exit 1.
    EXPECT_EQ(result.out, "/dev/sdb4 4196352 4294967 98616 b\n0\n"
                          "/dev/sdb1 2048 4196351 4194304 83\n0\n1\n1\n");
}

TEST_F(SimTest, XzOfTheApplianceUnpacksThePackageArchive) {
    // The '@' in the directory name must survive the host tar call and the appliance's paths; the
    // braces give version, images and system files in that order.
    tarnsim::build_package(
        root, "/volume1/upd@te",
        {"buildnumber=\"100\"\n", {{"zImage", "kernel"}}, {{"etc/motd", "hi\n"}}});
    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c",
         "mkdir /tmp/unpacked && /usr/bin/xz -cd /volume1/upd@te/hda1.tgz > /tmp/hda1.tar && "
         "tar -xf /tmp/hda1.tar -C /tmp/unpacked && cat /tmp/unpacked/etc/motd "
         "/volume1/upd@te/zImage"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "hi\nkernel");
}

TEST_F(SimTest, XzOfTheApplianceRefusesWhatIsNotWholeXzData) {
    // A package with no system files still has an archive, whose first half serves as truncated xz
    // data.
    tarnsim::build_package(root, "/volume1/upd@te", {"buildnumber=\"100\"\n", {}, {}});
    const std::string archive = root.read("/volume1/upd@te/hda1.tgz");
    root.write("/tmp/text", "not an archive\n");
    root.write("/tmp/truncated", archive.substr(0, archive.size() / 2));
    for (const char *file : {"/tmp/text", "/tmp/truncated", "/tmp/missing"}) {
        SCOPED_TRACE(file);
        tarnsim::RunResult result = root.run({"/usr/bin/xz", "-cd", file});
        EXPECT_EQ(result.status, 1);
        // The error must name the file after an "xz: " prefix; SCOPED_TRACE tells which of the
        // three files failed.
        EXPECT_NE(result.err.find(std::string("xz: ") + file + ": "), std::string::npos);
    }
}

} // namespace
