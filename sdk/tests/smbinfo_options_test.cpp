// SMB advanced options read from and written to a file in a temporary directory.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../src/smbinfo_conf.h"
#include "section_test_support.h"
#include "tarnsdk/smbinfo.h"

namespace {

using sectiontest::error_code;

// Keys are indented by four spaces and contain spaces themselves. register nic holds a comma list
// of two items.
constexpr const char *kOptions = "[global]\n"
                                 "    register nic=eth0,eth9\n"
                                 "    max log size=50\n";

/* A record that releases what it owns. */
struct Options {
    Options() = default;
    Options(const Options &) = delete;
    Options &operator=(const Options &) = delete;
    // Copies are deleted so that two Options never free the same record. The destructor hands info
    // to TARNSmbInfoFree.
    ~Options() { TARNSmbInfoFree(&info); }
    // The record starts zeroed, with an empty szRegisterNic and a null pOptions; this is the
    // record without options that one test writes.
    TARN_SMBINFO info{};
};

class SmbInfoTest : public sectiontest::SectionFileTest {
  protected:
    /* 0, or the error code. */
    std::string get(Options &options) {
        return tarnsdk::smbinfo_get_at(path_.c_str(), &options.info) == 0 ? "0" : error_code();
    }
    std::string set(const Options &options) {
        // The new content goes to temp_, which then replaces path_. This is why the inode changes
        // and why a failed rename is reported separately.
        return tarnsdk::smbinfo_set_at(path_.c_str(), temp_.c_str(), &options.info) == 0
                   ? "0"
                   : error_code();
    }

    // temp_ lies in the same directory as path_, which lets the rename replace it.
    std::string temp_ = dir_.file("conf.tmp");
};

TEST_F(SmbInfoTest, GetReadsRegisterNicAndKeepsTheOtherOptions) {
    file(kOptions);
    Options options;
    ASSERT_EQ("0", get(options));
    EXPECT_STREQ("eth0,eth9", options.info.szRegisterNic);
    // pOptions holds every key of [global], including register nic itself.
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"register nic", "eth0,eth9"}, {"max log size", "50"}}),
        sectiontest::as_map(options.info.pOptions));
}

TEST_F(SmbInfoTest, NoFileOrNoSectionMeansNoOptions) {
    // A missing file and a file without [global] both succeed with an empty szRegisterNic. In both
    // cases pOptions is allocated but holds no items.
    for (bool present : {false, true}) {
        if (present) {
            file("[other]\n    register nic=eth0\n");
        }
        Options options;
        ASSERT_EQ("0", get(options)) << present;
        EXPECT_STREQ("", options.info.szRegisterNic);
        ASSERT_NE(nullptr, options.info.pOptions);
        EXPECT_EQ(0u, options.info.pOptions->nItems);
    }
}

// szRegisterNic takes at most 1023 characters. With 1024, the read fails with 0x0100 and pOptions
// stays null.
TEST_F(SmbInfoTest, RegisterNicHoldsUpTo1023Characters) {
    std::string longest(1023, 'e');
    file("[global]\nregister nic=" + longest + "\n");
    Options fits;
    ASSERT_EQ("0", get(fits));
    EXPECT_EQ(longest, fits.info.szRegisterNic);
    file("[global]\nregister nic=" + longest + "e\n");
    Options tooLong;
    EXPECT_EQ("0x0100", get(tooLong));
    EXPECT_EQ(nullptr, tooLong.info.pOptions);
}

TEST_F(SmbInfoTest, SetWritesTheSectionThroughTheTemporaryFile) {
    file(kOptions);
    ASSERT_EQ(0, chmod(path_.c_str(), 0600));
    ino_t before = sectiontest::inode_of(path_);
    Options options;
    ASSERT_EQ("0", get(options));
    std::snprintf(options.info.szRegisterNic, sizeof(options.info.szRegisterNic), "eth0");
    ASSERT_EQ("0", set(options));
    std::string written = contents();
    EXPECT_EQ(0u, written.find("[global]\n"));
    EXPECT_NE(std::string::npos, written.find("\n    register nic=eth0\n"));
    EXPECT_NE(std::string::npos, written.find("\n    max log size=50\n"));
    // "eth0,eth9" (9 characters) becomes "eth0" (4), so the file shrinks by exactly 5 bytes, which
    // also shows no other line was added or lost.
    EXPECT_EQ(std::string(kOptions).size() - 5, written.size());
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    // Mode 0600 is kept even though the file is a new inode.
    EXPECT_NE(before, status.st_ino);
    expect_alone();
}

TEST_F(SmbInfoTest, SetStoresAnEmptyList) {
    file(kOptions);
    Options options;
    ASSERT_EQ("0", get(options));
    // An empty value is stored as "register nic=" and not dropped, and max log size is kept.
    options.info.szRegisterNic[0] = '\0';
    ASSERT_EQ("0", set(options));
    Options reread;
    ASSERT_EQ("0", get(reread));
    EXPECT_EQ((std::map<std::string, std::string>{{"register nic", ""}, {"max log size", "50"}}),
              sectiontest::as_map(reread.info.pOptions));
}

TEST_F(SmbInfoTest, SetCreatesTheFileFromARecordWithoutOptions) {
    Options options;
    std::snprintf(options.info.szRegisterNic, sizeof(options.info.szRegisterNic), "eth1");
    ASSERT_EQ("0", set(options));
    // With no file and no options, the file is created holding only [global] and register nic.
    EXPECT_EQ("[global]\n    register nic=eth1\n", contents());
    expect_alone();
}

TEST_F(SmbInfoTest, SetKeepsTheOwner) {
    // chown to another user needs root, so without it the test is skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing the owner needs root";
    }
    file(kOptions);
    ASSERT_EQ(0, chown(path_.c_str(), 1234, 5678));
    Options options;
    ASSERT_EQ("0", get(options));
    ASSERT_EQ("0", set(options));
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    EXPECT_EQ(1234u, status.st_uid);
    EXPECT_EQ(5678u, status.st_gid);
}

TEST_F(SmbInfoTest, FailedWritesLeaveTheOptionsAndNoTemporaryFile) {
    file(kOptions);
    Options options;
    ASSERT_EQ("0", get(options));

    // A newline followed by a section header in the value is refused with 0x0D00, and the file
    // stays as it was.
    std::snprintf(options.info.szRegisterNic, sizeof(options.info.szRegisterNic), "eth0\n[homes]");
    EXPECT_EQ("0x0D00", set(options));
    EXPECT_EQ(kOptions, contents());
    expect_alone();

    // The array is filled completely, leaving no NUL, and is refused in the same way.
    std::memset(options.info.szRegisterNic, 'e', sizeof(options.info.szRegisterNic));
    EXPECT_EQ("0x0D00", set(options));
    EXPECT_EQ(kOptions, contents());
    expect_alone();
}

TEST_F(SmbInfoTest, TheTemporaryFileIsRemovedWhenTheRenameFails) {
    // A non-empty directory sits at path_, so renaming onto it fails with 0x2800. Afterwards only
    // "conf" is left in the directory, with no temp_ beside it.
    std::filesystem::create_directory(path_);
    std::filesystem::create_directory(path_ + "/inside");
    Options options;
    EXPECT_EQ("0x2800", set(options));
    EXPECT_EQ(std::vector<std::string>{"conf"}, sectiontest::entries(dir_.path()));
}

TEST_F(SmbInfoTest, ALinkAtTheTemporaryNameIsNotFollowed) {
    file(kOptions);
    std::string victim = dir_.file("victim");
    tarntest::write_file(victim, "keep\n");
    // A symbolic link placed at temp_ makes the write fail with 0x0900. Neither the link's target
    // nor the settings file is changed.
    std::filesystem::create_symlink(victim, temp_);
    Options options;
    ASSERT_EQ("0", get(options));
    EXPECT_EQ("0x0900", set(options));
    EXPECT_EQ("keep\n", tarntest::read_file(victim));
    EXPECT_EQ(kOptions, contents());
}

} // namespace
