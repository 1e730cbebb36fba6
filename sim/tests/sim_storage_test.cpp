/* Data volumes (tmpfs of a chosen size) and block devices (ext2 images on loop devices). */
#include "sim_test_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Uses lstat so that a symbolic link is described and not followed. A failure is recorded without
// stopping the test, and the zeroed struct is returned.
struct stat host_stat(const std::filesystem::path &path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(SimTest, VolumeHasTheChosenSizeAndItsContentsComeBack) {
    // The file is written into the root before the volume exists. The run shows that add_volume
    // keeps the contents already at /volume1, with their owner and mode.
    root.write("/volume1/seed/a.txt", "seed\n", 0640);
    // Numeric ids set on the host side; the run must report them unchanged as 1234:5678.
    ASSERT_EQ(::chown(root.host("/volume1/seed/a.txt").c_str(), 1234, 5678), 0);
    root.add_volume("/volume1", "8M");

    // "stat -f -c '%b %S'" prints the file system's total blocks and block size; their product is
    // the volume size.
    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c",
         "stat -f -c '%b %S' /volume1; stat -c '%u:%g %a' /volume1/seed/a.txt; "
         "cat /volume1/seed/a.txt; rm /volume1/seed/a.txt; "
         "echo new > /volume1/new.txt; chown 42:43 /volume1/new.txt; chmod 600 /volume1/new.txt; "
         "ln -s new.txt /volume1/link"});
    ASSERT_EQ(result.status, 0) << result.err;

    std::istringstream out(result.out);
    std::uint64_t blocks = 0;
    std::uint64_t blockSize = 0;
    std::string owner;
    std::string mode;
    std::string seed;
    // The tokens are read in the order the commands print them.
    out >> blocks >> blockSize >> owner >> mode >> seed;
    // 8U << 20 is 8388608 bytes, the "8M" given to add_volume.
    EXPECT_EQ(blocks * blockSize, 8U << 20);
    EXPECT_EQ(owner + " " + mode, "1234:5678 640");
    EXPECT_EQ(seed, "seed");

    // Changes made inside the run remain visible from the host afterwards: the removed file is
    // gone but its directory stays.
    EXPECT_FALSE(root.exists("/volume1/seed/a.txt"));
    EXPECT_TRUE(root.exists("/volume1/seed"));
    EXPECT_EQ(root.read("/volume1/new.txt"), "new\n");
    // Owner and mode set by chown and chmod inside the run must reach the host file itself.
    struct stat st = host_stat(root.host("/volume1/new.txt"));
    EXPECT_EQ(st.st_uid, 42U);
    EXPECT_EQ(st.st_gid, 43U);
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    EXPECT_EQ(std::filesystem::read_symlink(root.host("/volume1/link")), "new.txt");
}

TEST_F(SimTest, FullVolumeRefusesFurtherWrites) {
    // dd then tries to write 2048 blocks of 1024 bytes, twice the volume's size.
    root.add_volume("/volume1", "1M");
    tarnsim::RunResult result = root.run(
        {"/bin/sh", "-c", "dd if=/dev/zero of=/volume1/big bs=1024 count=2048 2>/dev/null"});
    EXPECT_NE(result.status, 0);
    // The partly written file remains and cannot exceed the 1 MiB of the volume.
    EXPECT_LE(std::filesystem::file_size(root.host("/volume1/big")), 1U << 20);
}

TEST_F(SimTest, Ext2ImageOnDeviceCanBeMountedReadAndWritten) {
    // The parent of the root lies outside the appliance tree, so the image and its content are not
    // visible inside it.
    const std::filesystem::path scratch = root.root().parent_path();
    std::filesystem::create_directory(scratch / "content");
    std::ofstream(scratch / "content" / "hello.txt") << "hello\n";
    const std::filesystem::path image = scratch / "md0.img";
    // The image is filled with the content directory and so already holds hello.txt.
    tarnsim::SimRoot::make_ext2_image(image, 2048, scratch / "content");
    root.add_image("/dev/md0", image);

    tarnsim::RunResult first =
        root.run({"/bin/sh", "-c",
                  "stat -c %F /dev/md0; mount -t ext2 /dev/md0 /mnt && cat /mnt/hello.txt && "
                  "echo written > /mnt/out.txt && umount /mnt"});
    // Every step is joined by &&, so any failed step gives a nonzero status.
    ASSERT_EQ(first.status, 0) << first.err;
    // %F reporting "block special file" shows that /dev/md0 is a block device and not the image
    // file itself.
    EXPECT_EQ(first.out, "block special file\nhello\n");

    /* The write reached the image: a second run sees it. */
    tarnsim::RunResult second =
        root.run({"/bin/sh", "-c", "mount -t ext2 -o ro /dev/md0 /mnt && cat /mnt/out.txt"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "written\n");
}

TEST_F(SimTest, MissingImageIsASetupFailure) {
    // The image path does not exist, so the run fails in setup with 125 before /bin/true starts.
    root.add_image("/dev/md0", root.root().parent_path() / "missing.img");
    tarnsim::RunResult result = root.run({"/bin/true"});
    EXPECT_EQ(result.status, 125);
    EXPECT_THAT(result.err, testing::HasSubstr("missing.img"));
}

// Uses no SimTest fixture and so skips require_root. The directory is missing, so make_ext2_image
// must throw std::runtime_error.
TEST(Ext2Image, FailsLoudlyForAnImpossibleImage) {
    EXPECT_THROW(tarnsim::SimRoot::make_ext2_image("/nonexistent/dir/x.img", 1024),
                 std::runtime_error);
}

} // namespace
