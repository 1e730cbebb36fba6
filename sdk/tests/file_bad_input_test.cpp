// Settings files as they are found in the field: binary bytes, missing line ends, very long
// lines, CRLF line ends and duplicate keys.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "tarnsdk/file.h"

namespace {

// Each test writes the settings file with file() and then reads or edits it through the file API,
// comparing the raw contents afterwards.
class BadInputTest : public ::testing::Test {
  protected:
    // Rewrites the file and returns path_.c_str(); path_ itself is never reassigned, so the
    // pointer stays usable.
    const char *file(const std::string &contents) {
        tarntest::write_file(path_, contents);
        return path_.c_str();
    }
    // A 200000-byte buffer holds the 100000-character value. A positive result becomes the text up
    // to the first NUL, and any other result is shown as "<result>".
    std::string value(const char *key, int flags = 0) {
        std::vector<char> buffer(200000);
        int result = TLIBCFileGetKeyValue(path_.c_str(), key, buffer.data(),
                                          static_cast<int>(buffer.size()), flags);
        return result > 0 ? std::string(buffer.data()) : "<" + std::to_string(result) + ">";
    }
    std::string contents() const { return tarntest::read_file(path_); }
    tarntest::TempDir dir_;
    // Declared after dir_, so dir_ is constructed first and this initializer can use it.
    std::string path_ = dir_.file("conf");
};

TEST_F(BadInputTest, BinaryBytesAreReadUpToANulAndCopiedWhole) {
    // The length 30 is given explicitly so that the embedded NULs stay in the string: 6 + 10 + 4 +
    // 10 bytes.
    const std::string binary("\xff\xfe\x01=\x80\n"
                             "nul=ab\0cd\n"
                             "k=v\n"
                             "\0hidden=1\n",
                             30);
    const char *f = file(binary);
    EXPECT_EQ("v", value("k"));
    EXPECT_EQ("ab", value("nul")) << "a NUL ends the text the rules see";
    // The line starts with a NUL, so the rules see nothing on it and "hidden" is absent.
    EXPECT_EQ("<0>", value("hidden"));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "k", "w", nullptr));
    std::string expected = binary;
    expected.replace(expected.find("k=v"), 3, "k=w");
    EXPECT_EQ(expected, contents()) << "other lines are copied byte for byte";
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "nul", "x", nullptr));
    EXPECT_EQ("x", value("nul"));
}

TEST_F(BadInputTest, LastLineWithoutLineEnd) {
    const char *f = file("a=1\nk=2");
    EXPECT_EQ("2", value("k"));
    char line[8];
    // For the three-character line "k=2" without a line end, the result is 4.
    EXPECT_EQ(4, TLIBCFileGetLine(f, "k=", line, sizeof(line), 0));
    EXPECT_STREQ("k=2", line);
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "k", "5", nullptr));
    // Rewriting the last line adds a line end, whereas the SetLine and RemoveKey cases below leave
    // "k=2" without one.
    EXPECT_EQ("a=1\nk=5\n", contents());
    file("a=1\nk=2");
    EXPECT_EQ(1, TLIBCFileSetLine(f, "a=", "a=0", 0));
    EXPECT_EQ("a=0\nk=2", contents());
    EXPECT_EQ(1, TLIBCFileRemoveKey(f, "a"));
    EXPECT_EQ("k=2", contents());
}

TEST_F(BadInputTest, HundredThousandCharacterLine) {
    const std::string huge(100000, 'h');
    const char *f = file("before=1\nbig=" + huge + "\nafter=2\n");
    EXPECT_EQ(huge, value("big"));
    // A null buffer of size 0 still reports the size, 100000 characters plus one.
    EXPECT_EQ(100001, TLIBCFileGetKeyValue(f, "big", nullptr, 0, 0));
    EXPECT_EQ("2", value("after"));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "after", "3", nullptr));
    EXPECT_EQ("before=1\nbig=" + huge + "\nafter=3\n", contents());
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "big", (huge + "!").c_str(), nullptr));
    EXPECT_EQ(huge + "!", value("big"));
}

TEST_F(BadInputTest, CrLfLineEnds) {
    const char *f = file("a=1\r\nk=\"v\"\r\n#c\r\n");
    EXPECT_EQ("1", value("a"));
    EXPECT_EQ("v", value("k"));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "a", "2", nullptr));
    EXPECT_EQ("a=2\nk=\"v\"\r\n#c\r\n", contents()) << "only the edited line changes";
    EXPECT_EQ(1, TLIBCFileRemoveKey(f, "k"));
    EXPECT_EQ("a=2\n#c\r\n", contents());
    file("bare\r\n");
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "bare", "1", nullptr));
    // A key without "=" is replaced by key=value, and its CRLF ending becomes a plain line end.
    EXPECT_EQ("bare=1\n", contents());
}

TEST_F(BadInputTest, DuplicateKeysByTheDocumentedRules) {
    const char *f = file("k=1\nk=2\n");
    // By default the first k wins. TLIBC_KEY_LAST picks the last one, setting k collapses both
    // lines into one, and removing k reports 2 for the two lines removed.
    EXPECT_EQ("1", value("k"));
    EXPECT_EQ("2", value("k", TLIBC_KEY_LAST));
    EXPECT_EQ(1, TLIBCFileSetKeyValue(f, "k", "3", nullptr));
    EXPECT_EQ("k=3\n", contents());
    file("k=1\nk=2\n");
    EXPECT_EQ(2, TLIBCFileRemoveKey(f, "k"));
}

TEST_F(BadInputTest, ReadersRefuseADirectory) {
    char buffer[8];
    // A directory gives -1 with code 0x0A00, not the 0 that an absent key gives.
    EXPECT_EQ(-1, TLIBCFileGetKeyValue(dir_.path().c_str(), "k", buffer, sizeof(buffer), 0));
    EXPECT_EQ("0x0A00", filetest::error_code()) << "a directory is not a file without the key";
    EXPECT_EQ(-1, TLIBCFileGetLine(dir_.path().c_str(), "k", buffer, sizeof(buffer), 0));
    EXPECT_EQ("0x0A00", filetest::error_code());
}

} // namespace
