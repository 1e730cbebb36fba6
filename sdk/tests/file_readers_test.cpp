// Readers of settings files: single keys, lines, key sets, whole files and directories.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "file_test_support.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/str.h"
#include "tarnsdk/szlist.h"

namespace {

// Each test gets a fresh temporary directory. file() writes its contents to the one path "conf"
// inside it and returns that path, so a second call overwrites the same file.
class ReaderTest : public ::testing::Test {
  protected:
    std::string file(const std::string &contents) {
        tarntest::write_file(path_, contents);
        return path_;
    }
    tarntest::TempDir dir_;
    // This is declared after dir_ because members are built in declaration order, and dir_.file()
    // needs a constructed directory.
    std::string path_ = dir_.file("conf");
};

// Copies the list entries in index order, 0 to nItem-1, so that whole lists can be compared with
// ==.
std::vector<std::string> items(const TLIBSZLIST *list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list->nItem; ++i) {
        out.emplace_back(TLIBCSzListGet(list, static_cast<int>(i)));
    }
    return out;
}

TEST_F(ReaderTest, DuplicateKeyFirstOrLastDefinition) {
    const std::string f = file("k=1\nother=x\nk=2\nk=\n");
    char value[8];
    // The return counts the terminating null, so "1" gives 2. With flags 0 the first definition of
    // k wins.
    EXPECT_EQ(2, TLIBCFileGetKeyValue(f.c_str(), "k", value, sizeof(value), 0));
    EXPECT_STREQ("1", value);
    EXPECT_EQ(2, TLIBCFileGetKeyValue(f.c_str(), "k", value, sizeof(value), TLIBC_KEY_LAST));
    EXPECT_STREQ("2", value) << "a later line without a value does not erase the last value";
}

TEST_F(ReaderTest, NullBufferAsksForTheLengthAndSmallBufferFails) {
    const std::string f = file("k=\"hello\"\n");
    // A null buffer with size 0 asks for the needed size. The quotes are stripped, so "hello"
    // needs 5 characters plus the null, which gives 6.
    EXPECT_EQ(6, TLIBCFileGetKeyValue(f.c_str(), "k", nullptr, 0, 0));
    char value[5] = "abc";
    // Five bytes is one short, so the call fails with 0x0100 and leaves the buffer as it was.
    // GetLine below clears its buffer instead.
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(f.c_str(), "k", value, sizeof(value), 0));
    EXPECT_EQ("0x0100", filetest::error_code());
    EXPECT_STREQ("abc", value);
    char exact[6];
    // A buffer of exactly 6 bytes suffices because the size check includes the terminator.
    EXPECT_EQ(6, TLIBCFileGetKeyValue(f.c_str(), "k", exact, sizeof(exact), 0));
    EXPECT_STREQ("hello", exact);
}

TEST_F(ReaderTest, GetKeyValueRejectsBadParametersAndMissingFiles) {
    const std::string f = file("k=v\n");
    char value[8];
    // A null path, a null key, negative flags and a null buffer with a nonzero size are all
    // parameter errors (0x0D00). A missing file gives 0x0900 instead.
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(nullptr, "k", value, sizeof(value), 0));
    EXPECT_EQ("0x0D00", filetest::error_code());
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(f.c_str(), nullptr, value, sizeof(value), 0));
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(f.c_str(), "k", value, sizeof(value), -1));
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(f.c_str(), "k", nullptr, 4, 0));
    EXPECT_EQ("0x0D00", filetest::error_code());
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(dir_.file("missing").c_str(), "k", value, 8, 0));
    EXPECT_EQ("0x0900", filetest::error_code());
}

TEST_F(ReaderTest, SuccessLeavesAnEarlierErrorCode) {
    const std::string f = file("k=v\n");
    // The error record is set by hand first. A successful read does not reset it, so the code only
    // means something after a failing return.
    TLIBCErrSet(0x0D00);
    char value[8];
    EXPECT_EQ(2, TLIBCFileGetKeyValue(f.c_str(), "k", value, sizeof(value), 0));
    EXPECT_EQ("0x0D00", filetest::error_code());
}

TEST_F(ReaderTest, CheckKeyValueComparesIgnoringCaseWithinItsBuffer) {
    const std::string f = file("on=YES\noff=no\nlong=" + std::string(511, 'y') +
                               "\ntoolong=" + std::string(512, 'y') + "\n");
    // The call returns 1 on a match that ignores case and 0 on a mismatch. It returns the caller's
    // default (7 here) only when the key is absent.
    EXPECT_EQ(1, TLIBCFileCheckKeyValue(f.c_str(), "on", "yes", 7));
    EXPECT_EQ(0, TLIBCFileCheckKeyValue(f.c_str(), "off", "yes", 7));
    EXPECT_EQ(7, TLIBCFileCheckKeyValue(f.c_str(), "absent", "yes", 7));
    // A 511-character value still matches, while the 512-character one compares unequal although
    // both strings are equal. The comparison only works within a 512-byte buffer that includes the
    // terminator.
    EXPECT_EQ(1, TLIBCFileCheckKeyValue(f.c_str(), "long", std::string(511, 'Y').c_str(), 7));
    EXPECT_EQ(0, TLIBCFileCheckKeyValue(f.c_str(), "toolong", std::string(512, 'y').c_str(), 7));
    // A missing file yields 0, not the default of 7.
    EXPECT_EQ(0, TLIBCFileCheckKeyValue(dir_.file("missing").c_str(), "on", "yes", 7));
}

TEST_F(ReaderTest, GetLineFirstOrLastMatchWithoutLineEnd) {
    // "route a" plus its null gives 8. TLIBC_MATCH_LAST gives "route b\r" plus its null, which is
    // 9. "OTH" without case matches "other", which gives 6. The only line holding "first" starts
    // with '#' and yields 0 with 0x2000.
    const std::string f = file("#route first\nroute a\nroute b\r\nother\n");
    char line[16];
    EXPECT_EQ(8, TLIBCFileGetLine(f.c_str(), "route", line, sizeof(line), 0));
    EXPECT_STREQ("route a", line);
    EXPECT_EQ(9, TLIBCFileGetLine(f.c_str(), "route", line, sizeof(line), TLIBC_MATCH_LAST));
    EXPECT_STREQ("route b\r", line) << "only the \\n is the line end";
    EXPECT_EQ(6, TLIBCFileGetLine(f.c_str(), "OTH", line, sizeof(line), TLIBC_MATCH_NOCASE));
    EXPECT_STREQ("other", line);
    EXPECT_EQ(0, TLIBCFileGetLine(f.c_str(), "first", line, sizeof(line), 0));
    EXPECT_EQ("0x2000", filetest::error_code());
}

TEST_F(ReaderTest, GetLineTooSmallClearsTheBuffer) {
    const std::string f = file("a long line here\n");
    // The 16-character line needs 17 bytes. The 8-byte buffer fails with 0x0100, and all 8 of its
    // bytes are zeroed. A size of 0 is a parameter error (0x0D00), not a too-small buffer.
    char line[8] = "keep";
    EXPECT_EQ(-1, TLIBCFileGetLine(f.c_str(), "long", line, sizeof(line), 0));
    EXPECT_EQ("0x0100", filetest::error_code());
    EXPECT_EQ(std::string(8, '\0'), std::string(line, sizeof(line)));
    EXPECT_EQ(-1, TLIBCFileGetLine(f.c_str(), "long", line, 0, 0));
    EXPECT_EQ("0x0D00", filetest::error_code());
}

TEST_F(ReaderTest, GetKeysTakesEveryKeyLastDuplicateWinning) {
    // How each line is read: "#b=2", " =x" (no key after trimming) and "noseparator" are skipped.
    // For c, the spaces around the separator go but those inside the quotes stay. "a=4" replaces
    // a=1, and the leading separators of "==d=5" are passed over. The three distinct keys give 3.
    const std::string f = file("a=1\n#b=2\n =x\nnoseparator\nc = \" 3 \"\na=4\n==d=5\n");
    PTLIBSZHASH hash = nullptr;
    // The call fills the hash pointer, and the caller releases the hash with TLIBCSzHashFree.
    EXPECT_EQ(3, TLIBCFileGetKeys(f.c_str(), nullptr, &hash, "="));
    ASSERT_NE(nullptr, hash);
    EXPECT_STREQ("4", TLIBCSzHashGetValue(hash, "a"));
    EXPECT_STREQ(" 3 ", TLIBCSzHashGetValue(hash, "c"));
    EXPECT_STREQ("5", TLIBCSzHashGetValue(hash, "d"));
    EXPECT_EQ(nullptr, TLIBCSzHashGetValue(hash, "#b"));
    TLIBCSzHashFree(hash);
}

TEST_F(ReaderTest, GetKeysWithWantedListKeepsFirstOccurrence) {
    // With a wanted list the first occurrence wins, so a is "1", not "3". b is ignored because it
    // is not wanted, and the absent "zz" is not counted, which gives 2.
    const std::string f = file("a 1\nb  2\na 3\nc 4\n");
    PTLIBSZLIST wanted = TLIBCSzListAlloc(0);
    TLIBCSzListPush(&wanted, "a");
    TLIBCSzListPush(&wanted, "c");
    TLIBCSzListPush(&wanted, "zz");
    PTLIBSZHASH hash = nullptr;
    EXPECT_EQ(2, TLIBCFileGetKeys(f.c_str(), wanted, &hash, " "));
    EXPECT_STREQ("1", TLIBCSzHashGetValue(hash, "a"));
    EXPECT_STREQ("4", TLIBCSzHashGetValue(hash, "c"));
    EXPECT_EQ(nullptr, TLIBCSzHashGetValue(hash, "b"));
    EXPECT_EQ(3u, wanted->nItem) << "the caller's list is not consumed";
    TLIBCSzHashFree(hash);
    TLIBCSzListFree(wanted);
}

TEST_F(ReaderTest, GetPairSplitsAtTheFirstEqualsSign) {
    // The ";b=2" line is skipped, and "c=x=y" splits only at the first '='. "=nokey" and "novalue"
    // are dropped. The quoted "5" replaces a=1 without its quotes, and the keys a and c give 2.
    const std::string f = file("a=1\n;b=2\nc=x=y\n=nokey\nnovalue\na=\"5\"\n");
    PTLIBSZHASH hash = nullptr;
    EXPECT_EQ(2, TLIBCFileGetPair(f.c_str(), &hash));
    EXPECT_STREQ("5", TLIBCSzHashGetValue(hash, "a"));
    EXPECT_STREQ("x=y", TLIBCSzHashGetValue(hash, "c"));
    TLIBCSzHashFree(hash);
}

TEST_F(ReaderTest, ReadLinesCutsLongLinesIntoPieces) {
    // Each piece holds at most 1023 characters, which suggests a 1024-byte read buffer. 2500 =
    // 1023 + 1023 + 454, and only the last piece keeps the "\n". The final "last" has no line end
    // but is still kept. Success returns 0, not a count.
    const std::string longLine(2500, 'x');
    const std::string f = file("one\n" + longLine + "\nlast");
    PTLIBSZLIST list = TLIBCSzListAlloc(0);
    EXPECT_EQ(0, TLIBCFileReadLines(f.c_str(), &list));
    EXPECT_EQ((std::vector<std::string>{"one\n", std::string(1023, 'x'), std::string(1023, 'x'),
                                        std::string(454, 'x') + "\n", "last"}),
              items(list));
    PTLIBSZLIST none = nullptr;
    // A null list pointer is a parameter error.
    EXPECT_EQ(-1, TLIBCFileReadLines(f.c_str(), &none));
    EXPECT_EQ("0x0D00", filetest::error_code());
    TLIBCSzListFree(list);
}

TEST_F(ReaderTest, ExistAndCheckDir) {
    // Exist is 1 only for the regular file; a directory and a missing path give 0. CheckDir
    // accepts only an absolute directory other than "/".
    const std::string f = file("");
    EXPECT_EQ(1, TLIBCFileExist(f.c_str()));
    EXPECT_EQ(0, TLIBCFileExist(dir_.path().c_str()));
    EXPECT_EQ(0, TLIBCFileExist(dir_.file("missing").c_str()));
    EXPECT_EQ(1, TLIBCFileCheckDir(dir_.path().c_str()));
    EXPECT_EQ(0, TLIBCFileCheckDir(f.c_str()));
    for (const char *bad : {"relative/dir", "/", static_cast<const char *>(nullptr)}) {
        // The code is cleared before each call to show that each rejection sets 0x0D00 itself.
        TLIBCErrSet(0);
        EXPECT_EQ(0, TLIBCFileCheckDir(bad));
        EXPECT_EQ("0x0D00", filetest::error_code());
    }
}

TEST_F(ReaderTest, EnumDirSelectsKindsAndPatterns) {
    // The fixture's "conf" file is removed so that only these entries are listed. They are plain
    // files (one starting with '#'), a directory, a symlink to a file and a dangling symlink.
    for (const char *name : {"a.conf", "b.conf", "#c.conf", "notes"}) {
        tarntest::write_file(dir_.file(name), "");
    }
    mkdir(dir_.file("sub.conf").c_str(), 0755);
    symlink("a.conf", dir_.file("link.conf").c_str());
    symlink("missing", dir_.file("dangling.conf").c_str());
    std::remove(path_.c_str());

    // The names are sorted because the order of enumeration is not asserted. The returned count
    // must equal the number of names.
    auto listing = [&](const char *pattern, int flags) {
        PTLIBSZLIST list = TLIBCSzListAlloc(0);
        int count = TLIBCFileEnumDir(dir_.path().c_str(), pattern, &list, flags);
        std::vector<std::string> names = items(list);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(static_cast<int>(names.size()), count);
        TLIBCSzListFree(list);
        return names;
    };
    // With no pattern and flags 0, every entry appears except the dangling symlink. In the suffix
    // listing, the link to a file counts as a file, while "#c.conf" and the directory are left
    // out.
    EXPECT_EQ(
        (std::vector<std::string>{"#c.conf", "a.conf", "b.conf", "link.conf", "notes", "sub.conf"}),
        listing(nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"a.conf", "b.conf", "link.conf"}),
              listing(".conf", TLIBC_MATCH_FILE | TLIBC_MATCH_SUFFIX));
    EXPECT_EQ((std::vector<std::string>{"sub.conf"}), listing("conf", TLIBC_MATCH_DIR));
    PTLIBSZLIST list = TLIBCSzListAlloc(0);
    EXPECT_EQ(-1, TLIBCFileEnumDir(dir_.file("missing").c_str(), nullptr, &list, 0));
    EXPECT_EQ("0x0900", filetest::error_code());
    TLIBCSzListFree(list);
}

TEST_F(ReaderTest, TouchCreatesOnlyWhatIsMissing) {
    const std::string f = file("kept\n");
    // Both times are set to a fixed past value, so that an update of the modification time would
    // show.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, f.c_str(), past, 0));
    EXPECT_EQ(0, TLIBCFileTouch(f.c_str()));
    EXPECT_EQ("kept\n", tarntest::read_file(f));
    struct stat after {};
    ASSERT_EQ(0, stat(f.c_str(), &after));
    EXPECT_EQ(1000000000, after.st_mtim.tv_sec) << "an existing file keeps its times";
    const std::string created = dir_.file("new");
    EXPECT_EQ(0, TLIBCFileTouch(created.c_str()));
    EXPECT_EQ(1, TLIBCFileExist(created.c_str()));
    // A missing parent directory fails. The null path sets 0x0D00.
    EXPECT_EQ(-1, TLIBCFileTouch(dir_.file("no/such/dir").c_str()));
    EXPECT_EQ(-1, TLIBCFileTouch(nullptr));
    EXPECT_EQ("0x0D00", filetest::error_code());
}

} // namespace
