// The rewrite procedure under every writer: owner, group and mode carried over, and a target
// that stays whole when the rename or a write fails.
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/szlist.h"

namespace {

const char kOriginal[] = "a=1\nk=2\nline\n";

/* Each writer with an edit that changes kOriginal through the rewrite procedure. */
struct Writer {
    const char *name;
    std::function<int(const char *)> edit;
};

int set_keys(const char *path) {
    PTLIBSZHASH set = TLIBCSzHashAlloc(0);
    TLIBCSzHashSetValue(&set, "k", "3");
    int result = TLIBCFileSetKeys(path, set, nullptr, nullptr);
    TLIBCSzHashFree(set);
    return result;
}

const Writer kWriters[] = {
    {"SetKeyValue", [](const char *p) { return TLIBCFileSetKeyValue(p, "k", "3", nullptr); }},
    {"RemoveKey", [](const char *p) { return TLIBCFileRemoveKey(p, "k"); }},
    {"AddLine", [](const char *p) { return TLIBCFileAddLine(p, "line", "new", 0); }},
    {"SetLine", [](const char *p) { return TLIBCFileSetLine(p, "line", "new", 0); }},
    {"RemoveLine", [](const char *p) { return TLIBCFileRemoveLine(p, "line"); }},
    {"SetKeys", set_keys},
};

class RewriteTest : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override { tarntest::write_file(path_, kOriginal); }
    void expect_untouched() const {
        EXPECT_EQ(kOriginal, tarntest::read_file(path_));
        EXPECT_EQ(std::vector<std::string>{"conf"}, filetest::entries(dir_.path().string()))
            << "no temporary file is left";
    }
    tarntest::TempDir dir_;
    std::string path_ = dir_.file("conf");
};

TEST_P(RewriteTest, KeepsOwnerGroupAndModeBits) {
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    // Set-id and sticky bits are carried over too (the set-group-id bit needs a group the
    // caller is in, which root always is).
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{02640}, mode_t{04750}, mode_t{01604}}) {
        tarntest::write_file(path_, kOriginal);
        ASSERT_EQ(0, chown(path_.c_str(), owner, group));
        ASSERT_EQ(0, chmod(path_.c_str(), mode));
        const ino_t before = filetest::inode_of(path_);
        EXPECT_GT(GetParam().edit(path_.c_str()), 0);
        EXPECT_NE(before, filetest::inode_of(path_)) << "rewritten through a new file";
        struct stat status {};
        ASSERT_EQ(0, stat(path_.c_str(), &status));
        EXPECT_EQ(owner, status.st_uid);
        EXPECT_EQ(group, status.st_gid);
        EXPECT_EQ(mode, status.st_mode & 07777) << std::oct << mode;
        EXPECT_NE(kOriginal, tarntest::read_file(path_));
    }
}

/* Sets an inode flag of a file and clears it again when the test ends. */
class InodeFlag {
  public:
    InodeFlag(const std::string &path, int flag) : path_(path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= flag;
            set_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            flags_ = flags & ~flag;
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    ~InodeFlag() {
        if (set_) {
            int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            ioctl(fd, FS_IOC_SETFLAGS, &flags_);
            close(fd);
        }
    }
    bool set() const { return set_; }

  private:
    std::string path_;
    int flags_ = 0;
    bool set_ = false;
};

TEST_P(RewriteTest, FailedRenameLeavesTargetAndNoTemporary) {
    // An immutable target cannot be replaced, not even by root: the rename fails.
    InodeFlag immutable(path_, FS_IMMUTABLE_FL);
    if (!immutable.set()) {
        GTEST_SKIP() << "the file system or the user cannot set the immutable flag";
    }
    TLIBCErrSet(0);
    EXPECT_EQ(-1, GetParam().edit(path_.c_str()));
    EXPECT_EQ("0x2800", filetest::error_code());
    expect_untouched();
}

TEST_P(RewriteTest, WriteFailureOnAFullVolumeLeavesTargetAndNoTemporary) {
    // A file size limit makes writes fail like a full volume does, without root.
    std::string big(20000, 'x');
    tarntest::write_file(path_, std::string(kOriginal) + "# " + big + "\n");
    const std::string before = tarntest::read_file(path_);
    const Writer &writer = GetParam();
    std::string outcome = filetest::run_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = writer.edit(path_.c_str());
        return std::to_string(result) + " " + filetest::error_code();
    });
    EXPECT_EQ("-1 0x0B00", outcome);
    EXPECT_EQ(before, tarntest::read_file(path_));
    EXPECT_EQ(std::vector<std::string>{"conf"}, filetest::entries(dir_.path().string()));
}

TEST_P(RewriteTest, DirectoryTargetIsRefused) {
    const std::string target = dir_.file("sub");
    ASSERT_EQ(0, mkdir(target.c_str(), 0755));
    EXPECT_EQ(-1, GetParam().edit(target.c_str()));
    EXPECT_EQ("0x0900", filetest::error_code());
    EXPECT_EQ((std::vector<std::string>{"conf", "sub"}), filetest::entries(dir_.path().string()));
    EXPECT_TRUE(filetest::entries(target).empty());
}

TEST_P(RewriteTest, UnreadableTargetIsNeverReplaced) {
    // Write-only for its owner: a writer that cannot read it must not start it anew.
    ASSERT_EQ(0, chmod(path_.c_str(), 0200));
    const Writer &writer = GetParam();
    std::string outcome;
    if (geteuid() == 0) {
        // Root reads anything; the same caller without privileges cannot.
        ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
        ASSERT_EQ(0, chown(path_.c_str(), 65534, 65534));
        outcome = filetest::run_in_child([&] {
            if (!filetest::become_nobody()) {
                return std::string("<cannot drop privileges>");
            }
            int result = writer.edit(path_.c_str());
            return std::to_string(result) + " " + filetest::error_code();
        });
    } else {
        int result = writer.edit(path_.c_str());
        outcome = std::to_string(result) + " " + filetest::error_code();
    }
    EXPECT_EQ("-1 0x0900", outcome);
    ASSERT_EQ(0, chmod(path_.c_str(), 0600));
    expect_untouched();
}

INSTANTIATE_TEST_SUITE_P(Writers, RewriteTest, ::testing::ValuesIn(kWriters),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(AppendInPlaceTest, FailedAppendIsCutOffAgain) {
    tarntest::TempDir dir;
    const std::string path = dir.file("conf");
    const std::string before = std::string(4090, 'x') + "\n";
    tarntest::write_file(path, before);
    std::string outcome = filetest::run_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Five bytes still fit: the line is written only in part, then cut off.
        int result = TLIBCFileAddLine(path.c_str(), nullptr, std::string(100, 'y').c_str(),
                                      TLIBC_MATCH_INSERT_AFTER);
        return std::to_string(result) + " " + filetest::error_code();
    });
    EXPECT_EQ("-1 0x0B00", outcome);
    EXPECT_EQ(before, tarntest::read_file(path));
}

} // namespace
