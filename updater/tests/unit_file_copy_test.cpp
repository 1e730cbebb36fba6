/*
 * Unit tests for UPDTCopyFile, which writes an image over the start of a device file in chunks,
 * and for UPDTVerifyFile, which compares the device start with the image. Each test builds its
 * files in a TempDir, fills images with pattern() and stands in for erased flash with 0xFF bytes.
 * Both functions return 0 on success and -1 on failure. The tests cover whole and partial chunks,
 * images shorter or longer than the expected length, bad arguments, missing files, a failing
 * write, FIFOs that never deliver data, and a device that hands out short reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "file_copy.h"
#include "temp_dir.h"

namespace {

// Chunk size for the tests that are not parameterized, and the size unit of the verify cases (3 *
// kChunk = 24576 bytes).
constexpr size_t kChunk = 8192;

/* Bytes that differ from one offset to the next, so a misplaced chunk shows. */
std::string pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // With seed 1, bytes 0, 1 and 2 are 7, 138 and 13 (269 & 0xFF). Since 131 is odd, i * 131
        // alone would repeat every 256 bytes; the i / 251 term breaks that, so byte 256 is 8
        // rather than 7.
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

struct CopyCase {
    const char *name;
    size_t imageSize;
    // Length passed to UPDTCopyFile as the expected size; it may differ from imageSize.
    int64_t expected;
    // Chunk size passed to UPDTCopyFile.
    size_t chunk;
    size_t deviceSize; // the "device" exists with this many 0xFF bytes (erased flash)
};

class CopyFileTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyFileTest, WritesWholeImageOverDeviceStartKeepingTheRest) {
    const CopyCase &c = GetParam();
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd");
    std::string bytes = pattern(c.imageSize);
    tarntest::write_file(image, bytes);
    tarntest::write_file(device, std::string(c.deviceSize, '\xFF'));

    // Returns 0 on success.
    ASSERT_EQ(UPDTCopyFile(image.c_str(), device.c_str(), c.expected, c.chunk), 0);

    std::string written = tarntest::read_file(device);
    // The device grows only if the image is longer; in every listed case it is not, so the size
    // stays deviceSize.
    ASSERT_EQ(written.size(), std::max(c.deviceSize, c.imageSize));
    EXPECT_EQ(written.substr(0, c.imageSize), bytes);
    // Bytes past the image must still be 0xFF, so the copy neither truncates nor overwrites the
    // rest of the partition. For OddChunk both strings are empty.
    EXPECT_EQ(written.substr(c.imageSize), std::string(written.size() - c.imageSize, '\xFF'));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyFileTest,
    testing::Values(CopyCase{"WholeChunks", 3 * 16384, 3 * 16384, 16384, 4 * 16384},
                    CopyCase{"PartialLastChunk", 40000, 40000, 16384, 65536},
                    // One byte more than expected is still copied whole (only a warning).
                    CopyCase{"OneByteLongerThanExpected", 16385, 16384, 16384, 32768},
                    CopyCase{"ChunkLargerThanImage", 100, 100, 16384, 200},
                    CopyCase{"OddChunk", 10007, 10007, 333, 10007}),
    [](const testing::TestParamInfo<CopyCase> &named) { return named.param.name; });

/* An image cut or emptied after the plan was made must not pass as a complete copy. */
TEST(CopyFile, ImageShorterThanExpectedFails) {
    // One byte short of the expected 16384, well short, and empty; each must return -1.
    for (size_t imageSize : {size_t{1000}, size_t{16383}, size_t{0}}) {
        tarntest::TempDir dir;
        std::string image = dir.file("image"), device = dir.file("mtd");
        tarntest::write_file(image, pattern(imageSize));
        tarntest::write_file(device, std::string(16384, '\xFF'));
        // Streams the size so a failure names its iteration.
        EXPECT_EQ(UPDTCopyFile(image.c_str(), device.c_str(), 16384, 16384), -1) << imageSize;
    }
}

/* A FIFO given as image (nobody writes to it) fails at once instead of stalling the run. */
TEST(CopyFile, FifoAsImageFailsWithoutWaiting) {
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd");
    // The FIFO has no writer, and no writer is ever opened.
    ASSERT_EQ(mkfifo(image.c_str(), 0600), 0);
    tarntest::write_file(device, std::string(100, '\xFF'));
    EXPECT_EQ(UPDTCopyFile(image.c_str(), device.c_str(), 100, kChunk), -1);
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), device.c_str(), 100, kChunk), -1);
    // The device keeps all 100 erased bytes, so nothing was written before the failure.
    EXPECT_EQ(tarntest::read_file(device), std::string(100, '\xFF'));
}

TEST(CopyFile, RefusesBadArgumentsWithoutTouchingTheDevice) {
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd");
    tarntest::write_file(image, pattern(100));
    tarntest::write_file(device, "untouched");
    // Each row has exactly one bad argument: no source, no destination, zero expected length or
    // zero chunk size.
    struct Case {
        const char *src;
        const char *dst;
        int64_t expected;
        size_t chunk;
    } cases[] = {
        {nullptr, device.c_str(), 100, kChunk},
        {image.c_str(), nullptr, 100, kChunk},
        {image.c_str(), device.c_str(), 0, kChunk},
        {image.c_str(), device.c_str(), 100, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UPDTCopyFile(c.src, c.dst, c.expected, c.chunk), -1);
    }
    // None of the four refusals wrote to the device.
    EXPECT_EQ(tarntest::read_file(device), "untouched");
}

TEST(CopyFile, DoesNotCreateAMissingDevice) {
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd9");
    tarntest::write_file(image, pattern(100));
    EXPECT_EQ(UPDTCopyFile(image.c_str(), device.c_str(), 100, kChunk), -1);
    // access() failing with F_OK shows the copy did not create the missing path.
    EXPECT_NE(access(device.c_str(), F_OK), 0);
}

TEST(CopyFile, MissingImageFails) {
    tarntest::TempDir dir;
    std::string device = dir.file("mtd");
    tarntest::write_file(device, "untouched");
    EXPECT_EQ(UPDTCopyFile(dir.file("none").c_str(), device.c_str(), 100, kChunk), -1);
    EXPECT_EQ(tarntest::read_file(device), "untouched");
}

TEST(CopyFile, FailedWriteFails) {
    // Writes to /dev/full fail with ENOSPC on Linux; the test is skipped where it cannot be opened
    // for writing.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    tarntest::TempDir dir;
    std::string image = dir.file("image");
    tarntest::write_file(image, pattern(100));
    EXPECT_EQ(UPDTCopyFile(image.c_str(), "/dev/full", 100, kChunk), -1);
}

/* The device as the image with one byte changed (at flipAt, when set) and cut or extended. */
struct VerifyCase {
    const char *name;
    size_t imageSize;
    size_t deviceSize;
    // Offset of the byte whose low bit is flipped on the device, or -1 for none.
    long flipAt;
    // Expected length passed to UPDTVerifyFile.
    int64_t expected;
    // Return value the case expects.
    int want;
};

class VerifyFileTest : public testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyFileTest, ComparesDeviceStartWithImage) {
    const VerifyCase &c = GetParam();
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd");
    std::string bytes = pattern(c.imageSize);
    // The device starts as the image cut to deviceSize. For DeviceLonger it is 20000 image bytes
    // followed by 45536 bytes of 0xFF.
    std::string onDevice = bytes.substr(0, c.deviceSize);
    onDevice.resize(c.deviceSize, '\xFF');
    if (c.flipAt >= 0) {
        // For DeviceLongerDiffersAfterImage, offset 30000 lies in the 0xFF tail past the
        // 20000-byte image, so that byte becomes 0xFE and must not count.
        onDevice[static_cast<size_t>(c.flipAt)] ^= 0x01;
    }
    tarntest::write_file(image, bytes);
    tarntest::write_file(device, onDevice);

    EXPECT_EQ(UPDTVerifyFile(image.c_str(), device.c_str(), c.expected, kChunk), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, VerifyFileTest,
    testing::Values(VerifyCase{"Identical", 3 * kChunk, 3 * kChunk, -1, 3 * kChunk, 0},
                    // The rest of the partition is not looked at.
                    VerifyCase{"DeviceLonger", 20000, 65536, -1, 20000, 0},
                    VerifyCase{"DeviceLongerDiffersAfterImage", 20000, 65536, 30000, 20000, 0},
                    VerifyCase{"ImageLongerThanExpected", 8193, 8193, -1, 8192, 0},
                    // A cut or emptied image is no proof of a complete partition.
                    VerifyCase{"ImageShorterThanExpected", 8191, 8192, -1, 8192, -1},
                    VerifyCase{"EmptyImage", 0, 8192, -1, 8192, -1},
                    VerifyCase{"DiffersInFirstByte", 3 * kChunk, 3 * kChunk, 0, 3 * kChunk, -1},
                    VerifyCase{"DiffersInSecondChunk", 3 * kChunk, 3 * kChunk, kChunk + 17,
                               3 * kChunk, -1},
                    VerifyCase{"DiffersInLastByte", 20000, 20000, 19999, 20000, -1},
                    VerifyCase{"DeviceShorter", 3 * kChunk, 3 * kChunk - 1, -1, 3 * kChunk, -1},
                    VerifyCase{"EmptyDevice", 100, 0, -1, 100, -1},
                    VerifyCase{"ZeroExpectedLength", 100, 100, -1, 0, -1}),
    [](const testing::TestParamInfo<VerifyCase> &named) { return named.param.name; });

TEST(VerifyFile, RefusesMissingPathsAndZeroChunk) {
    tarntest::TempDir dir;
    std::string image = dir.file("image");
    tarntest::write_file(image, pattern(100));
    EXPECT_EQ(UPDTVerifyFile(nullptr, image.c_str(), 100, kChunk), -1);
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), nullptr, 100, kChunk), -1);
    // Both paths name the same readable file, so only the zero chunk size can make this fail.
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), image.c_str(), 100, 0), -1);
    // The device is missing.
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), dir.file("none").c_str(), 100, kChunk), -1);
    // The image is missing.
    EXPECT_EQ(UPDTVerifyFile(dir.file("none").c_str(), image.c_str(), 100, kChunk), -1);
}

/* A device that hands out its bytes in small pieces: each read sees at most one piece, because
 * the next is written only once the pipe is empty again. */
TEST(VerifyFile, CompletesShortDeviceReads) {
    tarntest::TempDir dir;
    std::string image = dir.file("image"), device = dir.file("mtd");
    // 41083 bytes, delivered as 41 pieces of 1000 and a last one of 83.
    std::string bytes = pattern(5 * kChunk + 123);
    tarntest::write_file(image, bytes);
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    // Held open for both directions so that neither side waits in open().
    int pipeEnd = open(device.c_str(), O_RDWR);
    ASSERT_GE(pipeEnd, 0);
    // Tells the writer to stop once verification has returned, whether or not every piece was
    // sent.
    std::atomic<bool> finished{false};
    std::thread writer([&] {
        // Smaller than kChunk, so a single chunk needs several reads.
        constexpr size_t kPiece = 1000;
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            int pending = 1;
            // FIONREAD gives the bytes still queued in the pipe; the writer waits until the reader
            // has drained them, so each read sees at most one piece.
            while (!finished && ioctl(pipeEnd, FIONREAD, &pending) == 0 && pending > 0) {
                std::this_thread::yield();
            }
            // Leaves early when the verifier is done or the pipe write fails.
            if (finished ||
                write(pipeEnd, bytes.data() + at, std::min(kPiece, bytes.size() - at)) < 0) {
                return;
            }
        }
    });
    // pipeEnd stays open for writing, so the pipe never reports end of file, and the verifier has
    // to stop after the expected bytes.
    int result =
        UPDTVerifyFile(image.c_str(), device.c_str(), static_cast<int64_t>(bytes.size()), kChunk);
    // Set before join so the writer cannot wait forever on a pipe nobody reads.
    finished = true;
    writer.join();
    close(pipeEnd);
    EXPECT_EQ(result, 0);
}

} // namespace
