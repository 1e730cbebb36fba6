// Writers of sectioned files: what a rewrite replaces, keeps and reports, appending a new
// section, and the text of a section as written.
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "section_test_support.h"
#include "tarnsdk/section.h"

namespace {

using sectiontest::error_code;
using sectiontest::make_hash;
using Map = std::map<std::string, std::string>;

// Every test works on the fixture's "conf" file. expect_alone() confirms that no temporary file is
// left beside it.
class SectionWriteTest : public sectiontest::SectionFileTest {};

TEST_F(SectionWriteTest, SetSectionReplacesEveryOccurrenceAndKeepsTheRest) {
    const char *f = file("top=1\n"
                         "[s]\n"
                         "old=1\n"
                         "# kept\n"
                         "no entry\n"
                         "[t]\n"
                         "t=2\n"
                         "[s]  \n"
                         "old=2\n");
    // b is inserted before a, but single-letter keys sit in alphabetical slot order, so a is
    // written first.
    sectiontest::Hash hash = make_hash({{"b", "2"}, {"a", "1"}});
    EXPECT_EQ(1, TLIBCFileSetSection(f, "s", nullptr, hash.get(), "\t%s=%s\n"));
    // Both occurrences of s are replaced. "# kept" survives in place, the old entries and "no
    // entry" disappear, and the header "[s]  " is rewritten as plain "[s]".
    EXPECT_EQ("top=1\n"
              "[s]\n\ta=1\n\tb=2\n"
              "# kept\n"
              "[t]\n"
              "t=2\n"
              "[s]\n\ta=1\n\tb=2\n",
              contents());
    expect_alone();
}

TEST_F(SectionWriteTest, SetSectionUnderANewName) {
    const char *f = file("[s]\nx=1\n[t]\n");
    sectiontest::Hash hash = make_hash({{"y", "2"}});
    EXPECT_EQ(1, TLIBCFileSetSection(f, "s", "renamed", hash.get(), nullptr));
    // The header takes the new name, and the null format writes entries as "%s=%s\n".
    EXPECT_EQ("[renamed]\ny=2\n[t]\n", contents());
}

TEST_F(SectionWriteTest, RewriteEndsOnlyAtAValidHeader) {
    // "[junk" and "[x] tail" are not valid headers, so the rewrite swallows them together with b=2
    // up to "[t]". A reader, by contrast, stops at any line starting with "[".
    const char *f = file("[s]\na=1\n[junk\nb=2\n[x] tail\n[t]\nc=3\n");
    sectiontest::Hash hash = make_hash({{"z", "9"}});
    EXPECT_EQ(1, TLIBCFileSetSection(f, "s", nullptr, hash.get(), nullptr));
    EXPECT_EQ("[s]\nz=9\n[t]\nc=3\n", contents());
}

TEST_F(SectionWriteTest, AbsentSectionLeavesTheContentsAsTheyWere) {
    // None of these headers matches "s" exactly, and the last line has no line end.
    const std::string before = "a=1\n[s ]\n[ s]\n[s] #\nb=2";
    const char *f = file(before);
    sectiontest::Hash hash = make_hash({{"z", "9"}});
    // Set and remove report a missing section by returning 0 with code 0x2000, while
    // SetSectionValue below returns -1.
    EXPECT_EQ(0, TLIBCFileSetSection(f, "s", nullptr, hash.get(), nullptr));
    EXPECT_EQ("0x2000", error_code());
    EXPECT_EQ(0, TLIBCFileRemoveSection(f, "s"));
    EXPECT_EQ("0x2000", error_code());
    EXPECT_EQ(-1, TLIBCFileSetSectionValue(f, "s", "k", "v", "%s=%s\n"));
    EXPECT_EQ(before, contents());
    expect_alone();
}

TEST_F(SectionWriteTest, MalformedHeadersAreFoundByNoOperation) {
    const std::string before = "[ s]\na=1\n[s] x\nb=2\n";
    const char *f = file(before);
    // "[ s]" is a valid header named " s", and "[s] x" is no header, so nothing named s is found.
    EXPECT_EQ(Map{}, section("s"));
    EXPECT_EQ("<0x2200>", value("s", "a"));
    EXPECT_EQ(std::vector<std::string>{" s"}, names());
    sectiontest::Hash hash = make_hash({{"c", "3"}});
    EXPECT_EQ(1, TLIBCFileAddSection(f, "s", hash.get(), nullptr));
    // Because s counts as absent, AddSection appends a new "[s]" after the untouched text.
    EXPECT_EQ(before + "[s]\nc=3\n", contents());
}

TEST_F(SectionWriteTest, RemoveSectionKeepsItsCommentLines) {
    const char *f = file("[s]\na=1\n;c1\n[t]\nb=2\n[s]\n#c2\nc=3");
    EXPECT_EQ(1, TLIBCFileRemoveSection(f, "s"));
    // The headers and entries of both occurrences go, but ";c1" and "#c2" stay. The last line
    // "c=3" had no line end; the output still ends with one.
    EXPECT_EQ(";c1\n[t]\nb=2\n#c2\n", contents());
    expect_alone();
}

TEST_F(SectionWriteTest, SetSectionValueRewritesTheWholeSection) {
    const char *f = file("[s]\n  b = \"2\"\n#note\nstray\na=1\n[t]\n");
    // The result is traced in the expected string: "  b = \"2\"" is trimmed and unquoted, c is
    // added, every entry comes out before "#note", and "stray" is gone.
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "c", "3", "\t%s=%s\n"));
    EXPECT_EQ("[s]\n\ta=1\n\tb=2\n\tc=3\n#note\n[t]\n", contents())
        << "every entry takes the format, in slot order; a stray line is dropped";
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "a", "x y", "%s=%s\n"));
    // A value containing a blank reads back unchanged.
    EXPECT_EQ("x y", value("s", "a"));
}

TEST_F(SectionWriteTest, SetSectionValueNeedsASectionWithEntries) {
    const std::string before = "[s]\n#only a comment\nno entry\n";
    const char *f = file(before);
    // Comment and stray lines are not entries, so the section counts as empty. The call fails with
    // 0x2200 instead of adding the key.
    EXPECT_EQ(-1, TLIBCFileSetSectionValue(f, "s", "k", "v", "%s=%s\n"));
    EXPECT_EQ("0x2200", error_code());
    EXPECT_EQ(before, contents());
}

TEST_F(SectionWriteTest, AddSectionAppendsInPlace) {
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "\n[s]\na=1\nb=2\n"},
        {"x=1\n", "x=1\n[s]\na=1\nb=2\n"},
        {"x=1", "x=1\n[s]\na=1\nb=2\n"},
        {"[t]\ny=2\n\n", "[t]\ny=2\n\n[s]\na=1\nb=2\n"},
    };
    sectiontest::Hash hash = make_hash({{"b", "2"}, {"a", "1"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        const char *f = file(c.before);
        const ino_t inode = sectiontest::inode_of(f);
        EXPECT_EQ(1, TLIBCFileAddSection(f, "s", hash.get(), nullptr));
        EXPECT_EQ(c.after, contents());
        // The same inode shows that AddSection appends to the file itself, whereas a rewrite
        // renames a new file into place.
        EXPECT_EQ(inode, sectiontest::inode_of(f)) << "appended in place";
        expect_alone();
    }
}

TEST_F(SectionWriteTest, AddSectionCreatesAMissingFile) {
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    EXPECT_EQ(1, TLIBCFileAddSection(path_.c_str(), "s", hash.get(), "    %s=%s\n"));
    // A missing file is created, with the same leading "\n" as an empty one.
    EXPECT_EQ("\n[s]\n    a=1\n", contents());
}

TEST_F(SectionWriteTest, AddingAnExistingSectionChangesNothing) {
    // "[s]\t" matches s because trailing blanks are allowed, so the add returns 0 without writing.
    const std::string before = "[t]\n[s]\t\nold=1";
    const char *f = file(before);
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    EXPECT_EQ(0, TLIBCFileAddSection(f, "s", hash.get(), nullptr));
    EXPECT_EQ(before, contents());
    EXPECT_EQ(0, TLIBCFileAddSection(f, "s", hash.get(), "no format"))
        << "nothing is written, so the format is never used";
}

TEST_F(SectionWriteTest, RefusedWritesLeaveTheFileAsItWas) {
    const std::string before = "top=1\n[s]\na=1\n[t]\nb=2";
    sectiontest::Hash good = make_hash({{"a", "2"}});
    // A line end in a key, value or name would split the text into a further line, here one that
    // reads as a header.
    sectiontest::Hash lineEnd = make_hash({{"a", "2\n[evil]"}});
    sectiontest::Hash keyLineEnd = make_hash({{"a\nb", "2"}});
    struct Case {
        const char *what;
        std::function<int(const char *)> call;
    } cases[] = {
        {"set: format without =",
         [&](const char *f) {
             return TLIBCFileSetSection(f, "s", nullptr, good.get(), "%s %s\n");
         }},
        {"set: format without line end",
         [&](const char *f) { return TLIBCFileSetSection(f, "s", nullptr, good.get(), "%s=%s"); }},
        {"set: extra conversion",
         [&](const char *f) {
             // "%n" is refused just as the format rules refuse it.
             return TLIBCFileSetSection(f, "s", nullptr, good.get(), "%s=%s%n\n");
         }},
        {"set value: format without =",
         [&](const char *f) { return TLIBCFileSetSectionValue(f, "s", "a", "2", "%s:%s\n"); }},
        {"add: format without =",
         [&](const char *f) { return TLIBCFileAddSection(f, "u", good.get(), "%s:%s\n"); }},
        {"set: line end in a value",
         [&](const char *f) {
             return TLIBCFileSetSection(f, "s", nullptr, lineEnd.get(), nullptr);
         }},
        {"set: line end in a key",
         [&](const char *f) {
             return TLIBCFileSetSection(f, "s", nullptr, keyLineEnd.get(), nullptr);
         }},
        {"set value: line end in the value",
         [&](const char *f) { return TLIBCFileSetSectionValue(f, "s", "a", "1\n[x]", "%s=%s\n"); }},
        {"set: line end in the new name",
         [&](const char *f) { return TLIBCFileSetSection(f, "s", "n\n[x]", good.get(), nullptr); }},
        {"add: line end in the name",
         [&](const char *f) { return TLIBCFileAddSection(f, "u]\n[x", good.get(), nullptr); }},
    };
    // Every refused call must return -1 with 0x0D00, leave the contents byte for byte, and leave
    // no temporary file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const char *f = file(before);
        TLIBCErrSet(0);
        EXPECT_EQ(-1, c.call(f));
        EXPECT_EQ("0x0D00", error_code());
        EXPECT_EQ(before, contents());
        expect_alone();
    }
}

TEST_F(SectionWriteTest, RewriteKeepsOwnerGroupAndMode) {
    const char *f = file("[s]\na=1\n");
    // 02640 includes the setgid bit, and the comparison below masks with 07777 so that this
    // special bit is checked too.
    ASSERT_EQ(0, chmod(f, 02640));
    const bool root = geteuid() == 0;
    // Changing the owner needs root, so the owner and group are changed only then.
    if (root) {
        ASSERT_EQ(0, chown(f, 65534, 65534));
    }
    struct stat before {};
    stat(f, &before);
    EXPECT_EQ(0, TLIBCFileSetSectionValue(f, "s", "a", "2", "%s=%s\n"));
    // A new inode means a temporary file was renamed over the target, yet the mode, owner and
    // group checked below carry over.
    EXPECT_NE(before.st_ino, sectiontest::inode_of(f)) << "replaced by a rename";
    EXPECT_EQ(0, TLIBCFileRemoveSection(f, "t")) << "rewritten unchanged";
    struct stat after {};
    stat(f, &after);
    EXPECT_EQ(before.st_mode & 07777, after.st_mode & 07777);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_gid, after.st_gid);
    EXPECT_EQ("[s]\na=2\n", contents());
}

// Writers report both a missing file and a directory with 0x0900, where the reader reports a
// directory as 0x0A00.
TEST_F(SectionWriteTest, WritersRefuseBadParametersAndMissingFiles) {
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    const std::string missing = dir_.file("missing");
    struct Case {
        const char *what;
        std::function<int()> call;
        std::string code;
    } cases[] = {
        {"set null hash",
         [&] { return TLIBCFileSetSection(path_.c_str(), "s", nullptr, nullptr, nullptr); },
         "0x0D00"},
        {"set null name",
         [&] { return TLIBCFileSetSection(path_.c_str(), nullptr, nullptr, hash.get(), nullptr); },
         "0x0D00"},
        {"remove null file", [&] { return TLIBCFileRemoveSection(nullptr, "s"); }, "0x0D00"},
        {"set value null format",
         [&] { return TLIBCFileSetSectionValue(path_.c_str(), "s", "a", "1", nullptr); }, "0x0D00"},
        {"set value null value",
         [&] { return TLIBCFileSetSectionValue(path_.c_str(), "s", "a", nullptr, "%s=%s\n"); },
         "0x0D00"},
        {"add null hash", [&] { return TLIBCFileAddSection(path_.c_str(), "s", nullptr, nullptr); },
         "0x0D00"},
        {"set missing file",
         [&] { return TLIBCFileSetSection(missing.c_str(), "s", nullptr, hash.get(), nullptr); },
         "0x0900"},
        {"remove missing file", [&] { return TLIBCFileRemoveSection(missing.c_str(), "s"); },
         "0x0900"},
        {"set value missing file",
         [&] { return TLIBCFileSetSectionValue(missing.c_str(), "s", "a", "1", "%s=%s\n"); },
         "0x0900"},
        {"set a directory",
         [&] {
             return TLIBCFileSetSection(dir_.path().c_str(), "s", nullptr, hash.get(), nullptr);
         },
         "0x0900"},
        {"add to a directory",
         [&] { return TLIBCFileAddSection(dir_.path().c_str(), "s", hash.get(), nullptr); },
         "0x0900"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLIBCErrSet(0);
        EXPECT_EQ(-1, c.call());
        EXPECT_EQ(c.code, error_code());
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "rewrites never create the file";
}

TEST(SectionHash2FileTest, WritesHeaderAndEntriesInSlotOrder) {
    // Inserted as z, a, m, but written in slot order a, m, z.
    sectiontest::Hash hash = make_hash({{"z", "26"}, {"a", "1"}, {"m", "13"}});
    char *text = nullptr;
    size_t size = 0;
    // open_memstream gathers the output in memory. text and size hold it only after fclose, and
    // the caller frees text.
    FILE *stream = open_memstream(&text, &size);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(0, TLIBCSzHash2File(stream, "sec", hash.get(), "%s=\"%s\"\n"));
    // A null name writes no header line, and a null format writes "%s=%s\n".
    EXPECT_EQ(0, TLIBCSzHash2File(stream, nullptr, hash.get(), nullptr));
    // A null hash writes only the header.
    EXPECT_EQ(0, TLIBCSzHash2File(stream, "empty", nullptr, nullptr));
    std::fclose(stream);
    EXPECT_EQ(std::string("[sec]\na=\"1\"\nm=\"13\"\nz=\"26\"\n"
                          "a=1\nm=13\nz=26\n"
                          "[empty]\n"),
              std::string(text, size));
    std::free(text);
}

TEST(SectionHash2FileTest, ReportsFormatAndWriteFailures) {
    sectiontest::Hash hash = make_hash({{"a", "1"}});
    tarntest::TempDir dir;
    tarntest::write_file(dir.file("f"), "");
    FILE *readOnly = std::fopen(dir.file("f").c_str(), "r");
    ASSERT_NE(nullptr, readOnly);
    TLIBCErrSet(0);
    // The bad format is reported as 0x0D00 even though the stream cannot be written, whereas with
    // a valid format the failed write gives 0x0B00.
    EXPECT_EQ(-1, TLIBCSzHash2File(readOnly, "s", hash.get(), "%s %s\n"));
    EXPECT_EQ("0x0D00", error_code());
    EXPECT_EQ(-1, TLIBCSzHash2File(readOnly, "s", hash.get(), nullptr));
    EXPECT_EQ("0x0B00", error_code());
    std::fclose(readOnly);
    // The record is not cleared before this call, so the 0x0D00 is shown to come from it only
    // because the code before it was 0x0B00.
    EXPECT_EQ(-1, TLIBCSzHash2File(nullptr, "s", hash.get(), nullptr));
    EXPECT_EQ("0x0D00", error_code());
}

} // namespace
