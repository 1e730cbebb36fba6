// Task files of the ATA pass-through: 28-bit addressing where it fits, 48-bit beyond.
#include <gtest/gtest.h>

#include "hwctrl/ata_passthrough.h"

namespace {

struct TaskFileCase {
    uint64_t lba;
    unsigned nsect;
    uint8_t lba48;
    uint8_t dev;
    uint8_t lob[3]; /* lbal, lbam, lbah */
    uint8_t hob[3];
    uint8_t nsectLow;
    uint8_t nsectHigh;
};

class TaskFile : public ::testing::TestWithParam<TaskFileCase> {};

TEST_P(TaskFile, AddressAndCountInTheirRegisters) {
    const TaskFileCase &c = GetParam();
    ata_tf tf;
    // Preset to a nonzero value so the test shows that tf_init clears the error register.
    tf.error = 0x55;
    tf_init(&tf, 0x25, c.lba, c.nsect);
    EXPECT_EQ(tf.command, 0x25);
    EXPECT_EQ(tf.error, 0);
    EXPECT_EQ(tf.is_lba48, c.lba48);
    EXPECT_EQ(tf.dev, c.dev);
    EXPECT_EQ(tf.lob.lbal, c.lob[0]);
    EXPECT_EQ(tf.lob.lbam, c.lob[1]);
    EXPECT_EQ(tf.lob.lbah, c.lob[2]);
    EXPECT_EQ(tf.hob.lbal, c.hob[0]);
    EXPECT_EQ(tf.hob.lbam, c.hob[1]);
    EXPECT_EQ(tf.hob.lbah, c.hob[2]);
    EXPECT_EQ(tf.lob.nsect, c.nsectLow);
    EXPECT_EQ(tf.hob.nsect, c.nsectHigh);
}

// 0x0FFFFFFF is the largest 28-bit address; its top nibble goes into dev, 0x40 | 0x0F = 0x4F. One
// more, 0x10000000, needs 48-bit and puts 0x10 in hob.lbal. 0x123456789ABC is spread low byte
// first: BC 9A 78, then 56 34 12. A count of 256 also forces 48-bit and is stored as low 0, high
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskFile,
    ::testing::Values(
        TaskFileCase{0, 1, 0, 0x40, {0, 0, 0}, {0, 0, 0}, 1, 0},
        TaskFileCase{0x0FFFFFFF, 255, 0, 0x4F, {0xFF, 0xFF, 0xFF}, {0, 0, 0}, 255, 0},
        TaskFileCase{0x10000000, 1, 1, 0x40, {0, 0, 0}, {0x10, 0, 0}, 1, 0},
        TaskFileCase{0x123456789ABCull, 8, 1, 0x40, {0xBC, 0x9A, 0x78}, {0x56, 0x34, 0x12}, 8, 0},
        TaskFileCase{5, 256, 1, 0x40, {5, 0, 0}, {0, 0, 0}, 0, 1}));

// A null task file, a null buffer with length 512, or null arguments each fail with EINVAL before
// descriptor -1 is used.
TEST(PassThrough, MissingArgumentsAreRefusedBeforeTheDevice) {
    ata_tf tf;
    tf_init(&tf, 0xEC, 0, 1);
    EXPECT_EQ(sg16(-1, SG_READ, SG_PIO, nullptr, nullptr, 0, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(sg16(-1, SG_READ, SG_PIO, &tf, nullptr, 512, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(do_drive_cmd(-1, nullptr, 1), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(PassThrough, AFileThatIsNoDeviceRefusesTheRequest) {
    // A regular temporary file opens fine but is no device, so the drive command must fail.
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    unsigned char args[4 + 512] = {0xEC, 0, 0, 1};
    EXPECT_EQ(do_drive_cmd(fileno(file), args, 1), -1);
    fclose(file);
}

} // namespace
