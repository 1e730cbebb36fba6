// Writers of settings files: what each one changes, keeps, appends and reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_test_support.h"
#include "tarnsdk/file.h"
#include "tarnsdk/szlist.h"

namespace {

// Each test gets a fresh temporary directory holding one target, "conf". Writers are checked both
// by the file's new text and by the directory having no leftover file.
class WriterTest : public ::testing::Test {
  protected:
    // Overwrites the target and returns path_'s C string. path_ is never reassigned, so a pointer
    // taken earlier stays valid after a later file() call resets the contents.
    const char *file(const std::string &contents) {
        tarntest::write_file(path_, contents);
        return path_.c_str();
    }
    std::string contents() const { return tarntest::read_file(path_); }
    /* Only the target is left in the directory: no temporary file. */
    void expect_alone() const {
        // A writer that leaves its work file behind, or writes beside the target, adds an entry
        // here and fails the check.
        EXPECT_EQ(std::vector<std::string>{"conf"}, filetest::entries(dir_.path().string()));
    }
    // dir_ must be declared before path_, because path_ is initialised from dir_.file().
    tarntest::TempDir dir_;
    std::string path_ = dir_.file("conf");
};

// Only the first active "k" line takes the new value. The later "k=2" is dropped and the commented
// "# k=9" is left as it is. After that, one "k" line remains, so RemoveKey reports 1.
TEST_F(WriterTest, SetKeyValueReplacesFirstAndDropsDuplicates) {
    const char *f = file("a=0\nk=1\n# k=9\nk=2\nz=3\n");
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "k", "3", nullptr));
    EXPECT_EQ("a=0\nk=3\n# k=9\nz=3\n", contents());
    expect_alone();
    EXPECT_EQ(1, TLIBCFileRemoveKey(f, "k"));
    EXPECT_EQ("a=0\n# k=9\nz=3\n", contents());
}

// The result counts removed lines: three here. That includes the bare "k" with no '=', so a key
// line needs no value to match.
TEST_F(WriterTest, RemoveKeyCountsEveryLine) {
    const char *f = file("k=1\nk=2\nk\n");
    EXPECT_EQ(3, TLIBCFileRemoveKey(f, "k"));
    EXPECT_EQ("", contents());
}

// With no matching key the result is 0, with code "0x2000", and the inode is unchanged, so the
// file is not rewritten. A missing file is a different case: -1 with "0x0900".
TEST_F(WriterTest, RemoveKeyOfAbsentKeyKeepsTheFileItself) {
    const char *f = file("a=1\n");
    const ino_t before = filetest::inode_of(path_);
    EXPECT_EQ(0, TLIBCFileRemoveKey(f, "k"));
    EXPECT_EQ("0x2000", filetest::error_code());
    EXPECT_EQ(before, filetest::inode_of(path_)) << "not replaced";
    expect_alone();
    EXPECT_EQ(-1, TLIBCFileRemoveKey(dir_.file("missing").c_str(), "k"));
    EXPECT_EQ("0x0900", filetest::error_code());
}

// The text before '=' is kept as written: "k " with its space, and " \"q\"" with its leading space
// and quotes. The exception is "==e=3", whose leading '=' characters are lost, giving "e=z". A
// bare "bare" line gains "=w". The format only decides how the value part is written.
TEST_F(WriterTest, SetKeyValueKeepsTheLineOwnSpellingOfTheKey) {
    const char *f = file("k =1\n \"q\"=2\n==e=3\nbare\n");
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "k", "x", "%s=\"%s\"\n"));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "q", "y", nullptr));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "e", "z", nullptr));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "bare", "w", nullptr));
    EXPECT_EQ("k =\"x\"\n \"q\"=y\ne=z\nbare=w\n", contents());
    char value[4];
    // Reading back finds the rewritten "e=z" line under the plain key "e".
    EXPECT_EQ(2, TLIBCFileGetKeyValue(f, "e", value, sizeof(value), 0));
    EXPECT_STREQ("z", value);
}

// A last line without "\n" gets one before the new line, so "b" does not run onto "a=1". An empty
// file gets no blank line first. A null format writes key=value unquoted.
TEST_F(WriterTest, SetKeyValueAppendsAfterAMissingLineEnd) {
    const char *f = file("a=1");
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "b", "2", "%s=\"%s\"\n"));
    EXPECT_EQ("a=1\nb=\"2\"\n", contents());
    file("");
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "b", "2", nullptr));
    EXPECT_EQ("b=2\n", contents());
}

// A missing file is created, holding only the formatted line, leading tab included. A missing
// parent directory gives -1 with "0x0900".
TEST_F(WriterTest, SetKeyValueCreatesAMissingFile) {
    EXPECT_EQ(1, TLIBCFileSetKeyValue(path_.c_str(), "k", "v", "\t%s=%s\n"));
    EXPECT_EQ("\tk=v\n", contents());
    expect_alone();
    EXPECT_EQ(-1, TLIBCFileSetKeyValue(dir_.file("no/dir").c_str(), "k", "v", nullptr));
    EXPECT_EQ("0x0900", filetest::error_code());
}

// Every case must fail and leave the file as it was, which the final contents confirm. Null, or a
// key or value containing a line end (which could add a line of its own, such as root=1), gives
// "0x0D00". A format without exactly two %s conversions, or with a trailing lone '%', gives
// "0x4000".
TEST_F(WriterTest, SetKeyValueRefusesLineEndsAndBadFormats) {
    const char *f = file("a=1\n");
    struct Case {
        const char *key;
        const char *value;
        const char *format;
        const char *code;
    } cases[] = {
        {"k", "v\nroot=1", nullptr, "0x0D00"}, {"k\nx", "v", nullptr, "0x0D00"},
        {nullptr, "v", nullptr, "0x0D00"},     {"k", nullptr, nullptr, "0x0D00"},
        {"k", "v", "%s=%d\n", "0x4000"},       {"k", "v", "%s\n", "0x4000"},
        {"k", "v", "%s=%s%s\n", "0x4000"},     {"k", "v", "%s=%s%", "0x4000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(-1, TLIBCFileSetKeyValue(f, c.key, c.value, c.format)) << c.format;
        EXPECT_EQ(c.code, filetest::error_code());
    }
    // "%%" is accepted and prints one percent sign, so "p=5%" is appended after "a=1".
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "p", "5", "%s=%s%%\n"));
    EXPECT_EQ("a=1\np=5%\n", contents());
}

// One AddLine case run on "a\nb\nb2\n": the pattern (null for none), the match flags, the expected
// result and the expected file text.
struct AddCase {
    const char *pattern;
    int flags;
    int result;
    const char *expected;
};

// With flags 0, NEW goes before the first line matching "b". "b2" matches "b" too, so
// TLIBC_MATCH_LAST picks "b2". A null pattern inserts before the first line, or appends with
// TLIBC_MATCH_INSERT_AFTER. "zz" matches nothing: the result is 0 and the text is unchanged.
const AddCase kAddCases[] = {
    {"b", 0, 1, "a\nNEW\nb\nb2\n"},
    {"b", TLIBC_MATCH_INSERT_AFTER, 1, "a\nb\nNEW\nb2\n"},
    {"b", TLIBC_MATCH_LAST, 1, "a\nb\nNEW\nb2\n"},
    {"b", TLIBC_MATCH_LAST | TLIBC_MATCH_INSERT_AFTER, 1, "a\nb\nb2\nNEW\n"},
    {nullptr, 0, 1, "NEW\na\nb\nb2\n"},
    {nullptr, TLIBC_MATCH_LAST, 1, "NEW\na\nb\nb2\n"},
    {nullptr, TLIBC_MATCH_INSERT_AFTER, 1, "a\nb\nb2\nNEW\n"},
    {"B", TLIBC_MATCH_NOCASE | TLIBC_MATCH_PREFIX, 1, "a\nNEW\nb\nb2\n"},
    {"zz", 0, 0, "a\nb\nb2\n"},
};

class AddLineTest : public WriterTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddLineTest, InsertsAtThePatternPosition) {
    const AddCase &c = GetParam();
    // file() rewrites the same three lines before each call, so no case sees another case's
    // insertion.
    EXPECT_EQ(c.result, TLIBCFileAddLine(file("a\nb\nb2\n"), c.pattern, "NEW", c.flags));
    EXPECT_EQ(c.expected, contents());
    expect_alone();
}

INSTANTIATE_TEST_SUITE_P(Positions, AddLineTest, ::testing::ValuesIn(kAddCases));

// When the line NEW goes after lacks "\n", one is added first, and NEW is written with its own
// line end.
TEST_F(WriterTest, AddLineAfterUnterminatedLastLine) {
    EXPECT_EQ(1, TLIBCFileAddLine(file("a\nb"), "b", "NEW", TLIBC_MATCH_INSERT_AFTER));
    EXPECT_EQ("a\nb\nNEW\n", contents());
    EXPECT_EQ(1, TLIBCFileAddLine(file("a"), nullptr, "NEW", TLIBC_MATCH_INSERT_AFTER));
    EXPECT_EQ("a\nNEW\n", contents());
}

// Appending to an existing file keeps its inode, so no temporary file is swapped in. On a missing
// file, the line is written as the whole file even when a pattern is given, and 1 is returned.
TEST_F(WriterTest, AddLineAppendsInPlaceAndCreatesMissingFiles) {
    const char *f = file("a\n");
    const ino_t before = filetest::inode_of(path_);
    EXPECT_EQ(1, TLIBCFileAddLine(f, nullptr, "b", TLIBC_MATCH_INSERT_AFTER));
    EXPECT_EQ(before, filetest::inode_of(path_)) << "appended without a temporary file";
    EXPECT_EQ("a\nb\n", contents());
    std::remove(f);
    EXPECT_EQ(1, TLIBCFileAddLine(f, "pattern", "only", 0));
    EXPECT_EQ("only\n", contents());
    std::remove(f);
    EXPECT_EQ(1, TLIBCFileAddLine(f, nullptr, "only", TLIBC_MATCH_INSERT_AFTER));
    EXPECT_EQ("only\n", contents());
}

// Only the first "x=" line is replaced. With TLIBC_MATCH_LAST and a null text, the last match is
// deleted. With no match, the result is 0 with "0x2000" and the file keeps its inode.
TEST_F(WriterTest, SetLineReplacesOrDeletesOneLine) {
    const char *f = file("x=1\ny=2\nx=3\n");
    EXPECT_EQ(1, TLIBCFileSetLine(f, "x=", "x=9", 0));
    EXPECT_EQ("x=9\ny=2\nx=3\n", contents());
    EXPECT_EQ(1, TLIBCFileSetLine(f, "x=", nullptr, TLIBC_MATCH_LAST));
    EXPECT_EQ("x=9\ny=2\n", contents());
    const ino_t before = filetest::inode_of(path_);
    EXPECT_EQ(0, TLIBCFileSetLine(f, "zz", "new", 0));
    EXPECT_EQ("0x2000", filetest::error_code());
    EXPECT_EQ(before, filetest::inode_of(path_));
    expect_alone();
}

// On a missing file the new line is written. With a null text the file is still created, empty,
// and the result is 1.
TEST_F(WriterTest, SetLineCreatesMissingFiles) {
    EXPECT_EQ(1, TLIBCFileSetLine(path_.c_str(), "p", "line", 0));
    EXPECT_EQ("line\n", contents());
    std::remove(path_.c_str());
    EXPECT_EQ(1, TLIBCFileSetLine(path_.c_str(), "p", nullptr, 0));
    EXPECT_EQ("", contents());
    EXPECT_EQ(1, TLIBCFileExist(path_.c_str()));
}

// "option nodefaultroute" matches, while "#nodefaultroute" is kept, so commented lines are passed
// over. A second run finds nothing and returns 0. A missing file gives -1.
TEST_F(WriterTest, RemoveLineRemovesEveryMatchingLine) {
    const char *f = file("nodefaultroute\nbaud 9600\n#nodefaultroute\noption nodefaultroute\n");
    EXPECT_EQ(2, TLIBCFileRemoveLine(f, "nodefaultroute"));
    EXPECT_EQ("baud 9600\n#nodefaultroute\n", contents());
    EXPECT_EQ(0, TLIBCFileRemoveLine(f, "nodefaultroute"));
    EXPECT_EQ(-1, TLIBCFileRemoveLine(dir_.file("missing").c_str(), "x"));
}

// The first active "a" line is rewritten as a="10" without its spaces, and the later "a=dup"
// stays. "b" is removed, and "new" is appended at the end. The result, 3, equals the three keys
// acted on: a, b and new.
TEST_F(WriterTest, SetKeysUpdatesRemovesAndAppends) {
    const char *f = file("# settings\n a = 1\nb=2\n\nc=3\na=dup\n");
    PTLIBSZHASH set = TLIBCSzHashAlloc(0);
    PTLIBSZHASH remove = TLIBCSzHashAlloc(0);
    TLIBCSzHashSetValue(&set, "a", "10");
    TLIBCSzHashSetValue(&set, "new", "n");
    TLIBCSzHashSetValue(&remove, "b", "");
    TLIBCSzHashSetValue(&remove, "gone", "");
    EXPECT_EQ(3, TLIBCFileSetKeys(f, set, remove, "%s=\"%s\"\n"));
    EXPECT_EQ("# settings\na=\"10\"\n\nc=3\na=dup\nnew=\"n\"\n", contents());
    // Applied keys are taken out of the hashes. The remove-hash is left holding only the keys it
    // never found.
    EXPECT_EQ(0u, set->nItems) << "the set-hash is consumed";
    EXPECT_EQ(1u, remove->nItems) << "keys not found stay in the remove-hash";
    EXPECT_NE(nullptr, TLIBCSzHashGetValue(remove, "gone"));
    expect_alone();
    TLIBCSzHashFree(set);
    TLIBCSzHashFree(remove);
}

// The new file gets mode 0644 even under umask 077, so the mode is not left to the umask. The
// umask is restored right after the call. A null set-hash is refused with "0x0D00".
TEST_F(WriterTest, SetKeysCreatesAMissingFileWithMode0644) {
    PTLIBSZHASH set = TLIBCSzHashAlloc(0);
    TLIBCSzHashSetValue(&set, "k", "v");
    const mode_t old = umask(077);
    EXPECT_EQ(1, TLIBCFileSetKeys(path_.c_str(), set, nullptr, nullptr));
    umask(old);
    EXPECT_EQ("k=v\n", contents());
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);
    EXPECT_EQ(-1, TLIBCFileSetKeys(path_.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ("0x0D00", filetest::error_code());
    TLIBCSzHashFree(set);
}

// The XXXXXX in the caller's writable buffer is replaced in place. The file is 0600 with
// close-on-exec set. A template without XXXXXX gives null and "0x0900".
TEST_F(WriterTest, TempfileOpenMakesAPrivateUniqueFile) {
    std::string templ = dir_.file("work.XXXXXX");
    FILE *stream = TLIBCFileTempfileOpen(templ.data());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(std::string::npos, templ.find("XXXXXX"));
    struct stat status {};
    ASSERT_EQ(0, fstat(fileno(stream), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    EXPECT_EQ(FD_CLOEXEC, fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC);
    std::fputs("data", stream);
    std::fclose(stream);
    EXPECT_EQ("data", tarntest::read_file(templ));
    std::string bad = dir_.file("no-template");
    EXPECT_EQ(nullptr, TLIBCFileTempfileOpen(bad.data()));
    EXPECT_EQ("0x0900", filetest::error_code());
}

} // namespace
