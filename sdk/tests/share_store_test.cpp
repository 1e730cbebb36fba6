// The share store on a file service settings file in a temporary directory.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../src/share_store.h"
#include "section_test_support.h"
#include "tarnsdk/share.h"

namespace {

using sectiontest::error_code;
using sectiontest::List;

// The fixture file mixes service sections ([global], [homes] and [PRINTERS]) with folder sections.
// Public's status carries a 0x prefix, while Media's 22 has none and is still read as hexadecimal.
// [Empty] has no keys, and Broken's status is not valid hexadecimal.
constexpr const char *kConf = "[global]\n"
                              "\tworkgroup=WorkGroup\n"
                              "[homes]\n"
                              "\tpath=/volume1/homes\n"
                              "[Public]\n"
                              "\tpath=/volume1/Public\n"
                              "\tcomment=for everyone\n"
                              "\tstatus=0x100\n"
                              "[PRINTERS]\n"
                              "\tpath=/var/spool\n"
                              "[Media]\n"
                              "\tpath=/volume2/Media\n"
                              "\tstatus=22\n"
                              "[Empty]\n"
                              "[Broken]\n"
                              "\tpath=/volume1/Broken\n"
                              "\tstatus=0x1g\n";

// On failure, get() puts the error code in angle brackets into name, so a single equality check
// covers both successes and errors.
struct Record {
    std::string name;
    std::string path;
    unsigned int status;
    bool operator==(const Record &) const = default;
};

// The status is printed in hexadecimal so that a mismatch reads like the value in the file.
std::ostream &operator<<(std::ostream &out, const Record &record) {
    return out << record.name << " " << record.path << " 0x" << std::hex << record.status;
}

// snprintf cuts the name and path to the fixed arrays and always ends them with a NUL.
TARN_SHARE make_share(const std::string &name, const std::string &path, unsigned int status) {
    TARN_SHARE share{};
    std::snprintf(share.szName, sizeof(share.szName), "%s", name.c_str());
    std::snprintf(share.szPath, sizeof(share.szPath), "%s", path.c_str());
    share.status = status;
    return share;
}

class ShareStoreTest : public sectiontest::SectionFileTest {
  protected:
    // Every test starts from kConf, and later tests compare the file's contents against it.
    void SetUp() override { file(kConf); }

    /* The record, or the error code in angle brackets as its name. */
    Record get(const char *name) {
        TARN_SHARE share{};
        if (tarnsdk::share_get_at(path_.c_str(), name, &share) != 0) {
            return {"<" + error_code() + ">", "", 0};
        }
        return {share.szName, share.szPath, share.status};
    }
    /* 0, or the error code. */
    std::string set(const TARN_SHARE &share) {
        return tarnsdk::share_set_at(path_.c_str(), &share) == 0 ? "0" : error_code();
    }
};

TEST_F(ShareStoreTest, EnumAppendsTheFoldersButNotTheServiceSections) {
    // The list is released into a raw pointer because share_enum_at takes its address and may
    // replace it. reset then takes ownership of whatever pointer came back.
    List list(TLIBCSzListAlloc(0));
    PTLIBSZLIST pList = list.release();
    TLIBCSzListPush(&pList, "earlier");
    int count = tarnsdk::share_enum_at(path_.c_str(), &pList);
    list.reset(pList);
    // The 5 counts the whole list: the pushed item plus the four folder sections in file order.
    // global, homes and PRINTERS are left out.
    EXPECT_EQ(5, count);
    EXPECT_EQ((std::vector<std::string>{"earlier", "Public", "Media", "Empty", "Broken"}),
              sectiontest::as_vector(list.get()));
}

TEST_F(ShareStoreTest, EnumOfAMissingFileFails) {
    List list(TLIBCSzListAlloc(0));
    PTLIBSZLIST pList = list.release();
    // A missing file gives -1 with code 0x0900 and adds no items.
    int count = tarnsdk::share_enum_at(dir_.file("missing").c_str(), &pList);
    list.reset(pList);
    EXPECT_EQ(-1, count);
    EXPECT_EQ("0x0900", error_code());
    EXPECT_EQ(0u, list->nItem);
}

TEST_F(ShareStoreTest, GetReadsPathAndHexadecimalStatus) {
    // Status is hexadecimal with or without 0x, so 22 reads as 0x22. A section without keys yields
    // an empty path and status 0. The invalid status 0x1g fails the whole read with 0x3100. An
    // absent section, a service section, and differently cased service names all give 0x2200.
    const std::vector<std::pair<const char *, Record>> cases = {
        {"Public", {"Public", "/volume1/Public", 0x100}},
        {"Media", {"Media", "/volume2/Media", 0x22}},
        {"Empty", {"Empty", "", 0}},
        {"Broken", {"<0x3100>", "", 0}},
        {"Missing", {"<0x2200>", "", 0}},
        {"global", {"<0x2200>", "", 0}},
        {"Homes", {"<0x2200>", "", 0}},
        {"printers", {"<0x2200>", "", 0}},
    };
    for (const auto &[name, expected] : cases) {
        EXPECT_EQ(expected, get(name)) << name;
    }
}

TEST_F(ShareStoreTest, GetRefusesAPathLongerThanTheRecord) {
    // With N as TARN_SHARE_PATH_MAX, "/" plus N-1 letters is N characters with no room for the
    // NUL, so the read fails with 0x0100. One letter fewer gives N-1 characters, which fit
    // exactly.
    file("[Long]\n\tpath=/" + std::string(TARN_SHARE_PATH_MAX - 1, 'p') + "\n");
    EXPECT_EQ("<0x0100>", get("Long").name);
    file("[Fits]\n\tpath=/" + std::string(TARN_SHARE_PATH_MAX - 2, 'p') + "\n");
    EXPECT_EQ(static_cast<size_t>(TARN_SHARE_PATH_MAX - 1), get("Fits").path.size());
}

TEST_F(ShareStoreTest, SetSavesFlagsAndKeepsEverythingElse) {
    Record media = get("Media");
    // Media's 0x22 OR the recycle bin flag gives 0x122, so the flag is bit 0x100.
    TARN_SHARE share =
        make_share(media.name, media.path, media.status | TARN_SHARE_STATUS_RECYCLE_BIN);
    ASSERT_EQ("0", set(share));
    EXPECT_EQ((Record{"Media", "/volume2/Media", 0x122}), get("Media"));
    // The status is written back with a 0x prefix. The text before [Media] and from [Empty] onward
    // must come out unchanged.
    EXPECT_EQ((std::map<std::string, std::string>{{"path", "/volume2/Media"}, {"status", "0x122"}}),
              section("Media"));
    std::string expected(kConf);
    size_t start = expected.find("[Media]\n");
    size_t end = expected.find("[Empty]\n");
    std::string rewritten = contents();
    EXPECT_EQ(expected.substr(0, start), rewritten.substr(0, start));
    EXPECT_NE(std::string::npos, rewritten.find("\tstatus=0x122\n"));
    EXPECT_EQ(expected.substr(end), rewritten.substr(rewritten.find("[Empty]\n")));
    expect_alone();
}

TEST_F(ShareStoreTest, SetKeepsTheServiceKeysOfTheFolder) {
    // Keys the record does not carry, such as comment, survive the write, and status 0 is stored
    // as 0x0.
    ASSERT_EQ("0", set(make_share("Public", "/volume1/Public", 0)));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"path", "/volume1/Public"}, {"comment", "for everyone"}, {"status", "0x0"}}),
              section("Public"));
}

TEST_F(ShareStoreTest, SetFillsAnEmptyFolderSection) {
    // A section with no keys gets both path and status written into it.
    ASSERT_EQ("0", set(make_share("Empty", "/volume3/Empty", TARN_SHARE_STATUS_RECYCLE_BIN)));
    EXPECT_EQ((Record{"Empty", "/volume3/Empty", 0x100}), get("Empty"));
}

TEST_F(ShareStoreTest, SetRefusalsLeaveTheFileAlone) {
    // The name array is filled completely, so it holds no terminating NUL.
    TARN_SHARE unterminated = make_share("Public", "/volume1/Public", 0);
    std::memset(unterminated.szName, 'N', sizeof(unterminated.szName));
    // An unknown section is refused with 0x2200 and not created. Writes to service sections are
    // refused with 0x0D00, whereas get() reports 0x2200 for them. A path whose newline would start
    // a new section, and an unterminated name, are also refused with 0x0D00.
    const std::vector<std::pair<TARN_SHARE, std::string>> cases = {
        {make_share("Missing", "/volume1/Missing", 0x100), "0x2200"},
        {make_share("global", "/volume1", 0x100), "0x0D00"},
        {make_share("Printers", "/var/spool", 0x100), "0x0D00"},
        {make_share("Public", "/volume1/Public\n[global]\n\tsecurity=share", 0x100), "0x0D00"},
        {unterminated, "0x0D00"},
    };
    for (const auto &[share, code] : cases) {
        EXPECT_EQ(code, set(share)) << share.szPath;
        EXPECT_EQ(kConf, contents()) << share.szPath;
        expect_alone();
    }
}

TEST_F(ShareStoreTest, SetKeepsOwnerAndMode) {
    // chown to another user needs root, so without it the test is skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "changing the owner needs root";
    }
    ASSERT_EQ(0, chmod(path_.c_str(), 0640));
    ASSERT_EQ(0, chown(path_.c_str(), 1234, 5678));
    ino_t before = sectiontest::inode_of(path_);
    ASSERT_EQ("0", set(make_share("Public", "/volume1/Public", 0)));
    struct stat status {};
    ASSERT_EQ(0, stat(path_.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
    EXPECT_EQ(1234u, status.st_uid);
    EXPECT_EQ(5678u, status.st_gid);
    // The inode changes, so the file was replaced by a new one. Mode 0640 and owner 1234:5678 must
    // still carry over.
    EXPECT_NE(before, status.st_ino);
}

} // namespace
