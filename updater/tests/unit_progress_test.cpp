/*
 * Checks UPDTLockedWrite, which writes a progress record at the start of a file and answers with
 * one of four result constants. Each test makes its own temporary directory and reads the file
 * back to see what the call left there. The cases are a missing file, a shorter record over a
 * longer one, a file locked with flock on another descriptor, a path that cannot be created, a
 * full file system and a path that is a symbolic link.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include "progress.h"
#include "temp_dir.h"

namespace {

TEST(LockedWrite, CreatesMissingFile) {
    tarntest::TempDir dir;
    std::string path = dir.file("update.progress");
    EXPECT_EQ(UPDTLockedWrite(path.c_str(), "A:0:      ", 1), UPDT_LOCKED_WRITE_OK);
    // The same ten characters come back, so the file was created and nothing was added after the
    // record.
    EXPECT_EQ(tarntest::read_file(path), "A:0:      ");
}

TEST(LockedWrite, OverwritesStartWithoutTruncating) {
    tarntest::TempDir dir;
    std::string path = dir.file("update.progress");
    ASSERT_EQ(UPDTLockedWrite(path.c_str(), "P:100:      ", 1), 0);
    ASSERT_EQ(UPDTLockedWrite(path.c_str(), "C:0:      ", 1), 0);
    // The new record, then the last two blanks of the longer earlier one.
    EXPECT_EQ(tarntest::read_file(path), "C:0:        ");
}

TEST(LockedWrite, LockHeldElsewhereGivesMinusTwoWithAndWithoutWait) {
    tarntest::TempDir dir;
    std::string path = dir.file("update.progress");
    tarntest::write_file(path, "A:10:      ");
    int holder = open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file description, so a lock taken on this separate open of
    // the same file blocks the routine even within one process.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(UPDTLockedWrite(path.c_str(), "A:20:      ", 0), UPDT_LOCKED_WRITE_LOCK);
    // With the third argument set to 1 the call still returns the lock code instead of waiting for
    // the holder to close.
    EXPECT_EQ(UPDTLockedWrite(path.c_str(), "A:20:      ", 1), UPDT_LOCKED_WRITE_LOCK);
    close(holder);
    // Neither refused call changed the file's content.
    EXPECT_EQ(tarntest::read_file(path), "A:10:      ");
    EXPECT_EQ(UPDTLockedWrite(path.c_str(), "A:20:      ", 0), UPDT_LOCKED_WRITE_OK);
}

TEST(LockedWrite, UncreatableFileGivesMinusOne) {
    tarntest::TempDir dir;
    EXPECT_EQ(UPDTLockedWrite(dir.file("no/such/dir").c_str(), "A:0:      ", 1),
              UPDT_LOCKED_WRITE_OPEN);
}

TEST(LockedWrite, FailedWriteGivesMinusThree) {
    // A file system with no room left: the new file is created but takes no byte.
    tarntest::TempDir dir;
    ASSERT_EQ(mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=4k"), 0);
    tarntest::write_file(dir.file("filler"), std::string(4096, 'f'));
    // The result is saved before unmounting, so the tmpfs comes off even when the expectation
    // below fails.
    const int result = UPDTLockedWrite(dir.file("update.progress").c_str(), "A:0:      ", 1);
    umount(dir.path().c_str());
    EXPECT_EQ(result, UPDT_LOCKED_WRITE_WRITE);
}

TEST(LockedWrite, LinkIsNotFollowed) {
    tarntest::TempDir dir;
    std::string target = dir.file("tarninfo.conf"), path = dir.file("update.progress");
    tarntest::write_file(target, "model=\"x\"\n");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    // A symbolic link is refused with the open code, and its target keeps its content.
    EXPECT_EQ(UPDTLockedWrite(path.c_str(), "A:0:      ", 1), UPDT_LOCKED_WRITE_OPEN);
    EXPECT_EQ(tarntest::read_file(target), "model=\"x\"\n");
}

} // namespace
