/*
 * These tests check TARNShareNamePathGet, which splits an absolute path into its volume root and
 * the shared folder name directly below it. A table of paths drives a parameterized test that
 * expects either both parts or a not-found failure. A separate test checks exact buffer sizes and
 * null arguments. Every failure returns -1 and leaves its reason in the library error code, which
 * is read back with TLIBCErrGet.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarnsdk/error.h"
#include "tarnsdk/share_path.h"

namespace {

// A null volume marks a path that must fail with TLIBC_ERR_NOT_FOUND; share is then ignored.
struct SharePathCase {
    const char *path;
    const char *volume; // null: no shared folder named
    const char *share;
};

// A trailing slash is accepted, and a ".snap_3" suffix stays part of the volume root. USB and SATA
// roots take in their second directory level. Failures are expected for a bare volume, a doubled
// slash, a name that only begins with satashare, a non-volume path, a relative path and the empty
// text.
const SharePathCase kCases[] = {
    {"/volume1/photo/2012", "/volume1", "photo"},
    {"/volume1/photo", "/volume1", "photo"},
    {"/volume1/photo/", "/volume1", "photo"},
    {"/volume2.snap_3/backup/D/x", "/volume2.snap_3", "backup"},
    {"/volumeX1/music/a/b", "/volumeX1", "music"},
    {"/volumeUSB1/usbshare1-2/stick/dir", "/volumeUSB1/usbshare1-2", "stick"},
    {"/volumeSATA/satashare/disk", "/volumeSATA/satashare", "disk"},
    {"/volume1", nullptr, nullptr},
    {"/volume1/", nullptr, nullptr},
    {"/volume1//photo", nullptr, nullptr},
    {"/volumeSATA/satashare9", nullptr, nullptr},
    {"/home/photo", nullptr, nullptr},
    {"photo/2012", nullptr, nullptr},
    {"", nullptr, nullptr},
};

class SharePath : public ::testing::TestWithParam<SharePathCase> {};

TEST_P(SharePath, SplitsTheVolumeRootAndTheFolderName) {
    const SharePathCase &c = GetParam();
    char szVolume[128] = "unchanged";
    char szShare[64] = "unchanged";
    int result = TARNShareNamePathGet(c.path, szVolume, sizeof(szVolume), szShare, sizeof(szShare));
    if (c.volume == nullptr) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_NOT_FOUND);
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_STREQ(szVolume, c.volume);
    EXPECT_STREQ(szShare, c.share);
}

INSTANTIATE_TEST_SUITE_P(Table, SharePath, ::testing::ValuesIn(kCases));

// The buffers are sized exactly: "/volume1" is 8 characters plus the NUL, which makes 9, and
// "photo" is 5 plus the NUL, which makes 6, so the first call fits. "/volume10" needs 10 bytes and
// "photos" needs 7, so each later call is one byte short and fails with TLIBC_ERR_BUFFER_SMALL.
TEST(SharePathBuffers, ASmallBufferOrAMissingArgumentFails) {
    char szVolume[9] = "";
    char szShare[6] = "";
    EXPECT_EQ(TARNShareNamePathGet("/volume1/photo", szVolume, sizeof(szVolume), szShare,
                                   sizeof(szShare)),
              0);
    EXPECT_EQ(TARNShareNamePathGet("/volume10/photo", szVolume, sizeof(szVolume), szShare,
                                   sizeof(szShare)),
              -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
    EXPECT_EQ(TARNShareNamePathGet("/volume1/photos", szVolume, sizeof(szVolume), szShare,
                                   sizeof(szShare)),
              -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
    // A null path, or a null share buffer with size 0, is a bad parameter.
    EXPECT_EQ(TARNShareNamePathGet(nullptr, szVolume, sizeof(szVolume), szShare, sizeof(szShare)),
              -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(TARNShareNamePathGet("/volume1/photo", szVolume, sizeof(szVolume), nullptr, 0), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
