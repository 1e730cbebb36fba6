/*
 * Exercises reading and rewriting the [global] section of an SMB option file: read_global fills an
 * OwnedHash, the test edits values with TLIBCSzHashSetValue, and write_global puts the section
 * back. A rewrite changes only the global lines, keeps comments, other sections and the file mode,
 * and leaves no ".tmp" file. A missing file reads as Missing and gets the section appended. A file
 * with binary bytes or two [global] headers reads as Unusable, is refused on write and stays
 * byte-identical.
 */
#include "smb_option_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "smb_options.h"
#include "temp_dir.h"

namespace {

// Each test gets its own temporary directory holding smbinfo.conf.
class SmbOptionFile : public testing::Test {
  protected:
    std::string path() const { return dir.file("smbinfo.conf"); }
    tarntest::TempDir dir;
};

TEST_F(SmbOptionFile, RewriteKeepsOtherSectionsAndMode) {
    tarntest::write_file(path(),
                         "# options\n[global]\n    log level=1\n[homes]\n    path=/volume1/homes\n"
                         "[public]\n    read only=no\n");
    // The 0640 mode is set so the test can check that the rewrite keeps the permission bits,
    // compared under the 07777 mask.
    chmod(path().c_str(), 0640);
    smbadv::OwnedHash global(smbadv::kHashSize);
    ASSERT_EQ(smbadv::read_global(path().c_str(), global.address()), smbadv::SectionRead::Read);
    TLIBCSzHashSetValue(global.address(), "log level", "3");
    ASSERT_TRUE(smbadv::write_global(path().c_str(), global.get()));
    EXPECT_EQ(tarntest::read_file(path()), "# options\n[global]\n    log level=3\n[homes]\n"
                                           "    path=/volume1/homes\n[public]\n    read only=no\n");
    struct stat status {};
    ASSERT_EQ(stat(path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

TEST_F(SmbOptionFile, MissingFileGetsTheSection) {
    smbadv::OwnedHash global(smbadv::kHashSize);
    EXPECT_EQ(smbadv::read_global(path().c_str(), global.address()), smbadv::SectionRead::Missing);
    TLIBCSzHashSetValue(global.address(), "msdfs root", "yes");
    ASSERT_TRUE(smbadv::write_global(path().c_str(), global.get()));
    // A missing file comes out with a leading blank line before the new section.
    EXPECT_EQ(tarntest::read_file(path()), "\n[global]\n    msdfs root=yes\n");
}

// write_global without a prior read_global. The last line has no newline, so one is added before
// the appended [global] section.
TEST_F(SmbOptionFile, SectionAddedAfterOthers) {
    tarntest::write_file(path(), "[homes]\n    path=/h");
    smbadv::OwnedHash global(smbadv::kHashSize);
    TLIBCSzHashSetValue(global.address(), "msdfs root", "yes");
    ASSERT_TRUE(smbadv::write_global(path().c_str(), global.get()));
    EXPECT_EQ(tarntest::read_file(path()), "[homes]\n    path=/h\n[global]\n    msdfs root=yes\n");
}

TEST_F(SmbOptionFile, BinaryFileIsNeitherReadNorRewritten) {
    // The explicit length 28 keeps the embedded NUL and the bytes after it; a plain const char*
    // constructor would stop at the NUL.
    const std::string binary("[global]\n    log level=1\n\0\x01\x02", 28);
    tarntest::write_file(path(), binary);
    smbadv::OwnedHash global(smbadv::kHashSize);
    EXPECT_EQ(smbadv::read_global(path().c_str(), global.address()), smbadv::SectionRead::Unusable);
    TLIBCSzHashSetValue(global.address(), "log level", "3");
    EXPECT_FALSE(smbadv::write_global(path().c_str(), global.get()));
    EXPECT_EQ(tarntest::read_file(path()), binary);
}

TEST_F(SmbOptionFile, DuplicateGlobalSectionIsNeitherReadNorRewritten) {
    // The second header has trailing blanks and still counts as a second global section.
    const std::string twice = "[global]\n    a=1\n[x]\n    b=2\n[global]  \n    c=3\n";
    tarntest::write_file(path(), twice);
    smbadv::OwnedHash global(smbadv::kHashSize);
    EXPECT_EQ(smbadv::read_global(path().c_str(), global.address()), smbadv::SectionRead::Unusable);
    TLIBCSzHashSetValue(global.address(), "a", "9");
    EXPECT_FALSE(smbadv::write_global(path().c_str(), global.get()));
    EXPECT_EQ(tarntest::read_file(path()), twice);
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

// Repeated non-global sections do not make the file unusable, and both copies stay in place.
TEST_F(SmbOptionFile, OtherDuplicateSectionsStayAsTheyWere) {
    tarntest::write_file(path(), "[x]\n    b=2\n[global]\n    a=1\n[x]\n    b=3\n");
    smbadv::OwnedHash global(smbadv::kHashSize);
    ASSERT_EQ(smbadv::read_global(path().c_str(), global.address()), smbadv::SectionRead::Read);
    TLIBCSzHashSetValue(global.address(), "a", "9");
    ASSERT_TRUE(smbadv::write_global(path().c_str(), global.get()));
    EXPECT_EQ(tarntest::read_file(path()), "[x]\n    b=2\n[global]\n    a=9\n[x]\n    b=3\n");
}

} // namespace
