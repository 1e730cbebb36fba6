/* The emulated appliance kernel's MTD devices: geometry, erase, lock, the driver's resize and
   directory requests, and the injected faults, all through the C library's calls. */
#include "flash_sim_fixture.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

// Erase block size that every device here reports (erasesize=0x20000); the whole-block checks
// below are multiples of it.
constexpr std::uint32_t kBlock = 0x20000;
// One block of 0xFF bytes, the content the emulation leaves in erased blocks.
const std::string kErasedBlock(kBlock, static_cast<char>(0xFF));

// Expects mtd1 at 0x200000 bytes, mtd2 at 0x400000 and mtd5 at one 0x20000 block, each with the
// same type, flags and write size.
TEST_F(FlashSimTest, GetInfoReportsTheDeviceGeometry) {
    tarnsim::RunResult result =
        sh("kernel_probe info /dev/mtd1; kernel_probe dupinfo /dev/mtd2; kernel_probe info "
           "/dev/mtd5");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok type=3 flags=0xc00 size=0x200000 erasesize=0x20000 writesize=1\n"
                          "ok type=3 flags=0xc00 size=0x400000 erasesize=0x20000 writesize=1\n"
                          "ok type=3 flags=0xc00 size=0x20000 erasesize=0x20000 writesize=1\n");
}

// Only exact /dev/mtdN names are devices: the same name under /tmp, or with a suffix, is a plain
// file.
TEST_F(FlashSimTest, OtherFilesKeepTheirOwnBehaviour) {
    root.write("/tmp/mtd1", "plain");
    root.write("/dev/mtd1x", "plain");
    tarnsim::RunResult result = sh("kernel_probe info /tmp/mtd1; kernel_probe info /dev/mtd1x");
    EXPECT_EQ(result.out, "error 25\nerror 25\n"); /* ENOTTY, as for any regular file */
}

// Offset 0x20000 with length 0x20000 erases exactly the second block; the first block and
// everything from 0x40000 on stay byte for byte, and the size is unchanged.
TEST_F(FlashSimTest, EraseFillsTheBlocksWithErasedBytes) {
    std::string before = root.read("/dev/mtd1");
    tarnsim::RunResult result = sh("kernel_probe erase /dev/mtd1 0x20000 0x20000");
    ASSERT_EQ(result.out, "ok\n") << result.err;
    std::string after = root.read("/dev/mtd1");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, kBlock), before.substr(0, kBlock));
    EXPECT_EQ(after.substr(kBlock, kBlock), kErasedBlock);
    EXPECT_EQ(after.substr(2 * kBlock), before.substr(2 * kBlock));
}

TEST_F(FlashSimTest, EraseAndLockRejectRangesOutsideWholeBlocks) {
    // Each range breaks one rule on the 0x200000-byte mtd1: unaligned start, partial length, zero
    // length, and two that end at 0x220000, past the device end.
    const char *ranges[] = {"0x10000 0x20000", "0 0x10000", "0 0", "0x1e0000 0x40000",
                            "0 0x220000"};
    for (const char *range : ranges) {
        for (const char *request : {"erase", "lock", "unlock"}) {
            tarnsim::RunResult result =
                sh(std::string("kernel_probe ") + request + " /dev/mtd1 " + range);
            EXPECT_EQ(result.out, "error 22\n") << request << " " << range;
        }
    }
    // No request succeeded, so the lock log was never created.
    EXPECT_FALSE(root.exists("/.sim/flash/lock.log"));
}

// One log line per request: device, request, then offset and length as eight hex digits; && runs
// the lock only if the unlock succeeded.
TEST_F(FlashSimTest, LockAndUnlockAreRecorded) {
    tarnsim::RunResult result =
        sh("kernel_probe unlock /dev/mtd1 0 0x200000 && kernel_probe lock /dev/mtd0 0 0x40000");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(root.read("/.sim/flash/lock.log"),
              "mtd1 unlock 00000000 00200000\nmtd0 lock 00000000 00040000\n");
}

// mtd1 grows by one block to 0x220000, and mtd2, moved to where mtd1 now ends (0x40000 + 0x220000
// = 0x260000), shrinks by one block from 0x400000 to 0x3e0000; the other entries stay as they
// were.
TEST_F(FlashSimTest, ModifyPartitionSizeResizesTheDeviceLayoutAndProcMtd) {
    std::string zImage = root.read("/dev/mtd1");
    std::string rd = root.read("/dev/mtd2");
    tarnsim::RunResult result = sh("kernel_probe resize /dev/mtd1 0x40000 0x220000 && "
                                   "kernel_probe resize /dev/mtd2 0x260000 0x3e0000 && "
                                   "cat /proc/mtd");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "ok\nok\n"
                          "dev:    size   erasesize  name\n"
                          "mtd0: 00040000 00020000 \"RedBoot\"\n"
                          "mtd1: 00220000 00020000 \"zImage\"\n"
                          "mtd2: 003e0000 00020000 \"rd.gz\"\n"
                          "mtd3: 00020000 00020000 \"vendor\"\n"
                          "mtd4: 00020000 00020000 \"RedBoot Config\"\n"
                          "mtd5: 00020000 00020000 \"FIS Directory\"\n");
    // Growing keeps the old bytes and appends erased ones; shrinking keeps the first 0x3e0000
    // bytes.
    EXPECT_EQ(root.read("/dev/mtd1"), zImage + kErasedBlock);
    EXPECT_EQ(root.read("/dev/mtd2"), rd.substr(0, 0x3e0000));
    // The layout file lists each device as name, start, size and erase size in hex, then its
    // label.
    EXPECT_THAT(tarnsim::read_flash_layout(root),
                HasSubstr("mtd1 00040000 00220000 00020000 zImage\n"
                          "mtd2 00260000 003e0000 00020000 rd.gz\n"));
}

// A size of 0x210001, a start of 0x40001 and a size of 0 are each refused with 22 (EINVAL),
// leaving the layout and the device size as they were.
TEST_F(FlashSimTest, ModifyPartitionSizeRejectsPartialBlocks) {
    std::string layout = tarnsim::read_flash_layout(root);
    tarnsim::RunResult result = sh("kernel_probe resize /dev/mtd1 0x40000 0x210001; "
                                   "kernel_probe resize /dev/mtd1 0x40001 0x220000; "
                                   "kernel_probe resize /dev/mtd1 0x40000 0");
    EXPECT_EQ(result.out, "error 22\nerror 22\nerror 22\n");
    EXPECT_EQ(tarnsim::read_flash_layout(root), layout);
    EXPECT_EQ(root.read("/dev/mtd1").size(), 0x200000U);
}

// Rewrites the directory entry named zImage, index 1 in the fixture's directory, with the three
// given numbers and leaves every other entry equal.
TEST_F(FlashSimTest, ModifyFisEntryRewritesOnlyTheNamedEntry) {
    tarnsim::RunResult result = sh("kernel_probe fis /dev/mtd5 zImage 0x40000 0x220000 0x210000");
    ASSERT_EQ(result.out, "ok\n") << result.err;
    std::vector<tarnsim::FisEntry> expected = directory;
    expected[1] = {"zImage", 0x40000, 0x220000, 0x210000};
    EXPECT_EQ(tarnsim::read_fis_directory(root, "/dev/mtd5"), expected);
    /* The untouched fields of the entry stay (memory base at offset 20). */
    std::string bytes = root.read("/dev/mtd5");
    // Byte 256 is where index 1's entry starts on the directory device, so this reads that entry's
    // field at offset 20.
    EXPECT_EQ(bytes.substr(256 + 20, 4), std::string("\x00\x00\x04\x00", 4));
}

// Names match exactly: kernel is absent and zimage differs from zImage in case, so both fail and
// the directory bytes stay the same.
TEST_F(FlashSimTest, ModifyFisEntryOfAnUnknownNameFails) {
    std::string before = root.read("/dev/mtd5");
    tarnsim::RunResult result = sh("kernel_probe fis /dev/mtd5 kernel 0 0x20000 0x100; "
                                   "kernel_probe fis /dev/mtd5 zimage 0 0x20000 0x100");
    EXPECT_EQ(result.out, "error 22\nerror 22\n");
    EXPECT_EQ(root.read("/dev/mtd5"), before);
}

// mtd3 is one block long: four bytes at 0x1fffe store only two (ok 2), and a write starting at the
// end fails with 28 (ENOSPC) without growing the device.
TEST_F(FlashSimTest, WritesStopAtTheEndOfTheDevice) {
    tarnsim::RunResult result =
        sh("kernel_probe pwrite /dev/mtd3 0x1fffe abcd; kernel_probe pwrite /dev/mtd3 0x20000 x");
    EXPECT_EQ(result.out, "ok 2\nerror 28\n");
    std::string vendor = root.read("/dev/mtd3");
    EXPECT_EQ(vendor.size(), kBlock);
    EXPECT_EQ(vendor.substr(kBlock - 2), "ab");
}

// Each write ANDs into the stored bytes, so writing over a byte can clear bits but never set them.
TEST_F(FlashSimTest, WritesOnlyClearBitsLikeNorFlash) {
    std::string before = root.read("/dev/mtd3");
    tarnsim::RunResult result = sh("kernel_probe pwrite /dev/mtd3 0x1fff0 a && "
                                   "kernel_probe pwrite /dev/mtd3 0x1fff0 b && "
                                   "kernel_probe write /dev/mtd3 \"$(printf '\\377')\"");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::string vendor = root.read("/dev/mtd3");
    EXPECT_EQ(vendor[0x1fff0], 'a' & 'b'); /* 0x61 AND 0x62 */
    EXPECT_EQ(vendor[0], before[0]);       /* writing 0xFF sets no bit */
}

// With mtd1 locked, erase and write fail with 30 (EROFS) while info still works (its output
// discarded) and mtd0 erases normally; after unlock the erase succeeds.
TEST_F(FlashSimTest, LockedDeviceRefusesEraseAndWriteUntilUnlocked) {
    std::string before = root.read("/dev/mtd1");
    tarnsim::RunResult result = sh("kernel_probe lock /dev/mtd1 0 0x200000; "
                                   "kernel_probe erase /dev/mtd1 0 0x20000; "
                                   "kernel_probe pwrite /dev/mtd1 0 x; "
                                   "kernel_probe info /dev/mtd1 >/dev/null; "
                                   "kernel_probe erase /dev/mtd0 0 0x20000; "
                                   "kernel_probe unlock /dev/mtd1 0 0x200000; "
                                   "kernel_probe erase /dev/mtd1 0 0x20000");
    EXPECT_EQ(result.out, "ok\nerror 30\nerror 30\nok\nok\nok\n");
    EXPECT_EQ(root.read("/dev/mtd1").substr(0, kBlock), kErasedBlock);
    EXPECT_EQ(root.read("/dev/mtd1").substr(kBlock), before.substr(kBlock));
}

// kind names the fault's directory under /.sim/faults, and failure is the line printed each time
// the fault fires.
struct FaultCase {
    const char *kind;
    const char *probe; /* the request the fault hits */
    const char *failure;
};

class KernelFault : public FlashSimTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(KernelFault, FiresTheConfiguredTimesThenHeals) {
    const FaultCase &c = GetParam();
    // The per-device file holds how many more times the fault fires: 2 makes the first two probes
    // fail and the third succeed, after which it reads 0.
    root.write(std::string("/.sim/faults/") + c.kind + "/mtd1", "2\n");
    std::string probe = std::string("kernel_probe ") + c.probe;
    tarnsim::RunResult result = sh(probe + "; " + probe + "; " + probe);
    std::string failure = std::string(c.failure) + "\n";
    EXPECT_EQ(result.out, failure + failure + "ok\n");
    EXPECT_EQ(root.read(std::string("/.sim/faults/") + c.kind + "/mtd1"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KernelFault,
    testing::Values(FaultCase{"erase_fail", "erase /dev/mtd1 0 0x20000", "error 5"},
                    FaultCase{"open_fail", "open /dev/mtd1", "error 5"},
                    FaultCase{"resize_fail", "resize /dev/mtd1 0x40000 0x200000", "error 5"},
                    FaultCase{"fis_fail", "fis /dev/mtd1 zImage 0x40000 0x200000 0x100",
                              "error 5"}),
    [](const testing::TestParamInfo<FaultCase> &param) { return std::string(param.param.kind); });

// A count of 1 spoils only the next write: its first byte is stored with every bit inverted while
// the reported count stays 5, and the later write lands intact. The erase first sets the block to
// 0xFF so the AND-style writes store bytes exactly.
TEST_F(FlashSimTest, CorruptingWriteStoresOneWrongByteThenHeals) {
    root.write("/.sim/faults/write_corrupt/mtd1", "1");
    tarnsim::RunResult result =
        sh("kernel_probe erase /dev/mtd1 0 0x20000 && kernel_probe write /dev/mtd1 image && "
           "kernel_probe pwrite /dev/mtd1 0x100 image");
    ASSERT_EQ(result.out, "ok\nok 5\nok 5\n") << result.err;
    std::string flash = root.read("/dev/mtd1");
    EXPECT_EQ(flash.substr(0, 5), std::string(1, static_cast<char>('i' ^ 0xFF)) + "mage");
    EXPECT_EQ(flash.substr(0x100, 5), "image");
}

// Faults are kept per device: one set for mtd2 does not fire on mtd1, and its count file is left
// untouched.
TEST_F(FlashSimTest, FaultsOnOtherDevicesDoNotFire) {
    root.write("/.sim/faults/erase_fail/mtd2", "1");
    EXPECT_EQ(sh("kernel_probe erase /dev/mtd1 0 0x20000").out, "ok\n");
    EXPECT_EQ(root.read("/.sim/faults/erase_fail/mtd2"), "1");
}

} // namespace
