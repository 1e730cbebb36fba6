/*
 * Tests open_own_file and open_own_folder, which open or create a file or folder only when it is
 * one the process owns outright. The tests build each thing that may already sit under the name,
 * such as links, special files, another uid's file or folder, and folders open to all. Each must
 * be refused, and nothing may be created or changed behind it. The chown steps need the privilege
 * to give files to another uid.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "own_file.h"
#include "temp_dir.h"

namespace {

// A uid that differs from the test process's own, used as the owner of files the routines must not
// accept.
constexpr uid_t kOtherUser = 65534;

// umask has no read-only form, so the mask is read by setting 0 and then set back at once.
mode_t current_umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A missing file is created. Reopening keeps its data, so the second handle reads back "abc" from
// the start.
TEST(OwnFile, CreatesAMissingFileAndOpensItAgain) {
    tarntest::TempDir dir;
    const std::string path = dir.file("work");
    {
        tarnsdk::UniqueFd fd = updt::open_own_file(AT_FDCWD, path.c_str());
        ASSERT_TRUE(fd);
        ASSERT_EQ(write(fd.get(), "abc", 3), 3);
    }
    tarnsdk::UniqueFd again = updt::open_own_file(AT_FDCWD, path.c_str());
    ASSERT_TRUE(again);
    char bytes[4] = {};
    EXPECT_EQ(read(again.get(), bytes, 3), 3);
    EXPECT_STREQ(bytes, "abc");
}

/* What a local user may plant under the name; each is refused and nothing behind it changes. */
enum class Planted { LinkToFile, LinkToMissing, Fifo, Socket, OtherUsersFile, SecondName };

// Runs once for each kind of planted entry.
class OwnFileRefuses : public testing::TestWithParam<Planted> {};

TEST_P(OwnFileRefuses, WhatIsNotARegularFileOfOurs) {
    tarntest::TempDir dir;
    const std::string path = dir.file("work"), target = dir.file("settings");
    tarntest::write_file(target, "key=\"value\"\n");
    const std::string missing = dir.file("nologin");
    int socketFd = -1;
    switch (GetParam()) {
    case Planted::LinkToFile:
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        break;
    case Planted::LinkToMissing:
        ASSERT_EQ(symlink(missing.c_str(), path.c_str()), 0);
        break;
    case Planted::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        break;
    // Binding a Unix socket to the path leaves a socket file there. The path must fit in sun_path,
    // and the zeroed address supplies the terminator that copy does not write.
    case Planted::Socket: {
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        break;
    }
    case Planted::OtherUsersFile:
        tarntest::write_file(path, "X:1:      ");
        ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
        break;
    // A hard link gives the target a second name, so the file has more than one link.
    case Planted::SecondName:
        ASSERT_EQ(link(target.c_str(), path.c_str()), 0);
        break;
    }

    tarnsdk::UniqueFd fd = updt::open_own_file(AT_FDCWD, path.c_str());

    // Besides the refusal, the target must be unchanged and the dangling link's target must not
    // have been created.
    EXPECT_FALSE(fd);
    EXPECT_EQ(tarntest::read_file(target), "key=\"value\"\n");
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    if (socketFd >= 0) {
        close(socketFd);
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, OwnFileRefuses,
                         testing::Values(Planted::LinkToFile, Planted::LinkToMissing, Planted::Fifo,
                                         Planted::Socket, Planted::OtherUsersFile,
                                         Planted::SecondName));

// With OwnFileMissing::Fail, a missing name gives an empty handle with errno ENOENT, and no file
// is created.
TEST(OwnFile, MissingFileIsNotCreatedWhenOnlyAnExistingOneIsWanted) {
    tarntest::TempDir dir;
    const std::string path = dir.file("list");

    tarnsdk::UniqueFd fd = updt::open_own_file(AT_FDCWD, path.c_str(), updt::OwnFileMissing::Fail);

    EXPECT_FALSE(fd);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(OwnFolder, CreatesAMissingFolderWithTheMode) {
    tarntest::TempDir dir;
    const std::string path = dir.file("work");

    tarnsdk::UniqueFd fd =
        updt::open_own_folder(path.c_str(), 0755, updt::OwnFolderSharing::Private);

    ASSERT_TRUE(fd);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The folder is created with the requested mode as reduced by the process umask.
    EXPECT_EQ(status.st_mode & 07777, 0755u & ~current_umask());
}

/* What may be found under a folder name, and whether each kind of sharing accepts it. */
struct FolderCase {
    const char *name;
    enum { LinkToFolder, LinkToMissing, OtherUsersFolder, OpenToAll, StickyOpenToAll } found;
    bool privateAccepts;
    bool stickyAccepts;
};

// Runs once for each FolderCase row.
class OwnFolderFound : public testing::TestWithParam<FolderCase> {};

// Each found entry is tried with both kinds of sharing. Private accepts none of them. Sticky
// accepts only a folder with the sticky bit, mode 01777, where other users cannot remove or rename
// entries they do not own.
TEST_P(OwnFolderFound, IsAcceptedOnlyWhenNobodyElseCanPlantEntries) {
    const FolderCase &c = GetParam();
    tarntest::TempDir dir;
    const std::string path = dir.file("work"), settings = dir.file("settings"),
                      missing = dir.file("missing");
    ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);
    switch (c.found) {
    case FolderCase::LinkToFolder:
        ASSERT_EQ(symlink(settings.c_str(), path.c_str()), 0);
        break;
    case FolderCase::LinkToMissing:
        ASSERT_EQ(symlink(missing.c_str(), path.c_str()), 0);
        break;
    case FolderCase::OtherUsersFolder:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
        break;
    case FolderCase::OpenToAll:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        ASSERT_EQ(chmod(path.c_str(), 0777), 0);
        break;
    case FolderCase::StickyOpenToAll:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        ASSERT_EQ(chmod(path.c_str(), 01777), 0);
        break;
    }

    EXPECT_EQ(static_cast<bool>(
                  updt::open_own_folder(path.c_str(), 0755, updt::OwnFolderSharing::Private)),
              c.privateAccepts);
    EXPECT_EQ(static_cast<bool>(
                  updt::open_own_folder(path.c_str(), 0755, updt::OwnFolderSharing::Sticky)),
              c.stickyAccepts);
    // Neither call may create the link's missing target or put anything into the folder a link
    // points to.
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    EXPECT_TRUE(std::filesystem::is_empty(settings));
}

// Tests are named after FolderCase::name.
INSTANTIATE_TEST_SUITE_P(
    Found, OwnFolderFound,
    testing::Values(FolderCase{"LinkToFolder", FolderCase::LinkToFolder, false, false},
                    FolderCase{"LinkToMissing", FolderCase::LinkToMissing, false, false},
                    FolderCase{"OtherUsersFolder", FolderCase::OtherUsersFolder, false, false},
                    FolderCase{"OpenToAll", FolderCase::OpenToAll, false, false},
                    FolderCase{"StickyOpenToAll", FolderCase::StickyOpenToAll, false, true}),
    [](const testing::TestParamInfo<FolderCase> &c) { return std::string(c.param.name); });

} // namespace
