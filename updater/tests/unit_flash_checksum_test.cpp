/*
 * Tests of the checksum step for flash images. parse_checksum_output takes a checksum string and a
 * byte count from the first two whitespace-separated fields of a tool's output.
 * compare_image_checksum compares a partition with an image padded by erased bytes up to the
 * partition's size. It returns 0 when they match and 1 when they differ, a positive copy exit
 * status when the image cannot be copied, and -1 when the partition cannot be read. Its temporary
 * copy is removed afterwards and is not written through a link.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "flash_image_checksum.h"
#include "temp_dir.h"

namespace {

TEST(ChecksumOutput, TakesTheChecksumAndTheByteCount) {
    const struct {
        const char *output;
        bool valid;
        const char *checksum;
        uint64_t cb;
    } cases[] = {
        {"4294967295 131072 /dev/mtd0\n", true, "4294967295", 131072},
        {"123 45\n", true, "123", 45},
        {"123\t45", true, "123", 45},
        {"", false, "", 0},
        {"123\n", false, "", 0},
        {"cksum: /dev/mtd0: No such file or directory\n", false, "", 0},
        {"12a 45 x\n", false, "", 0},
        {"123 45x /dev/mtd0\n", false, "", 0},
    };
    for (const auto &c : cases) {
        std::optional<updt::ToolChecksum> sum = updt::parse_checksum_output(c.output);
        ASSERT_EQ(sum.has_value(), c.valid) << c.output;
        if (c.valid) {
            EXPECT_EQ(sum->checksum, c.checksum) << c.output;
            EXPECT_EQ(sum->cb, c.cb) << c.output;
        }
    }
}

/* A boot loader partition of 64 KiB holding a 40000-byte image followed by erased bytes. */
class ImageChecksum : public testing::Test {
  protected:
    // Image byte i is (i * 7 + 3) truncated to a char.
    void SetUp() override {
        for (size_t i = 0; i < image_.size(); ++i) {
            image_[i] = static_cast<char>(i * 7 + 3);
        }
        // The partition holds the 40000-byte image and 25536 bytes of 0xFF, 65536 in all.
        tarntest::write_file(partition_, image_ + std::string(65536 - image_.size(), '\xFF'));
        tarntest::write_file(imageFile_, image_);
    }

    int compare() {
        return updt::compare_image_checksum(partition_.c_str(), imageFile_.c_str(), temp_.c_str());
    }

    tarntest::TempDir dir_;
    std::string image_ = std::string(40000, '\0');
    std::string partition_ = dir_.file("mtd0");
    std::string imageFile_ = dir_.file("RedBoot.msys");
    std::string temp_ = dir_.file("imgbuff.tmp");
};

TEST_F(ImageChecksum, EqualWhenTheImagePaddedWithErasedBytesIsThePartition) {
    EXPECT_EQ(compare(), 0);
    EXPECT_FALSE(std::filesystem::exists(temp_)) << "the temporary copy is removed";
}

TEST_F(ImageChecksum, DifferentImagesNeedAnUpdate) {
    std::string changed = image_;
    changed[12345] ^= 1;
    // One bit flipped at 12345; one byte short; an 0xFF and an 'x' appended; and padding one byte
    // past the partition (65537 bytes). Each must report 1.
    const std::string cases[] = {changed, image_.substr(0, 39999), image_ + '\xFF' + 'x',
                                 image_ + std::string(65536 - image_.size() + 1, '\xFF')};
    for (const std::string &image : cases) {
        tarntest::write_file(imageFile_, image);
        EXPECT_EQ(compare(), 1) << image.size();
    }
    EXPECT_FALSE(std::filesystem::exists(temp_));
}

TEST_F(ImageChecksum, UnreadablePartitionAndUncopyableImage) {
    // Without an image the copy fails; its positive exit status is taken as a need to update.
    std::filesystem::remove(imageFile_);
    int status = compare();
    EXPECT_GT(status, 0) << "the copy's exit status: treated as an update";
    EXPECT_FALSE(std::filesystem::exists(temp_));
    std::filesystem::remove(partition_);
    // Without a partition the comparison itself fails.
    EXPECT_EQ(compare(), -1);
}

TEST_F(ImageChecksum, CopyDoesNotFollowALinkLeftAtTheTemporaryName) {
    std::string victim = dir_.file("victim");
    tarntest::write_file(victim, "keep");
    // A link to another file already sits at the temporary name before the comparison runs.
    ASSERT_EQ(symlink(victim.c_str(), temp_.c_str()), 0);
    EXPECT_EQ(compare(), 0);
    // The link's target keeps its contents.
    EXPECT_EQ(tarntest::read_file(victim), "keep");
}

} // namespace
