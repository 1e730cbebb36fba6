/*
 * Checks, table by table, how VolumePathParseEx finds the root and kind of a volume path and how
 * TLIBVolumePathNumParse reads the volume number and kind from a path's prefix. Each table row is
 * run in a loop under SCOPED_TRACE, so a failure names its path. Before each call the error code
 * is seeded with a known value, so the tests can tell whether the call itself set an error. Null
 * arguments are tested apart and must fail with TLIBC_ERR_BAD_PARAMETER.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarnsdk/error.h"
#include "tarnsdk/volume.h"

namespace {

// type is checked only for rows whose root is not null.
struct RootCase {
    const char *path;
    const char *root; // null: not a volume path
    int type;
};

// Accepted forms: /volumeN with an optional .snap_N suffix, /volumeXN, and USB and SATA paths
// whose root includes the share directory. Rejected forms include a share name with a number but
// no dash part (usbshare1), a share of the other kind, a bare /volumeUSB without a number (unlike
// bare /volumeSATA), digits followed by letters, a number too long to read, and a missing share.
const RootCase kRootCases[] = {
    {"/volume1", "/volume1", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume1/", "/volume1", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume1/share/dir", "/volume1", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume12/share", "/volume12", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume2.snap_5", "/volume2.snap_5", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume2.snap_5/share/file", "/volume2.snap_5", TLIB_VOLUME_TYPE_INTERNAL},
    {"/volumeX1", "/volumeX1", TLIB_VOLUME_TYPE_EXPANSION},
    {"/volumeX3/a/b", "/volumeX3", TLIB_VOLUME_TYPE_EXPANSION},
    {"/volumeUSB1/usbshare1-2", "/volumeUSB1/usbshare1-2", TLIB_VOLUME_TYPE_USB},
    {"/volumeUSB1/usbshare1-2/dir", "/volumeUSB1/usbshare1-2", TLIB_VOLUME_TYPE_USB},
    {"/volumeUSB1/usbshare", "/volumeUSB1/usbshare", TLIB_VOLUME_TYPE_USB},
    {"/volumeUSB2/usbshare/dir/file", "/volumeUSB2/usbshare", TLIB_VOLUME_TYPE_USB},
    {"/volumeSATA2/satashare3-4/x", "/volumeSATA2/satashare3-4", TLIB_VOLUME_TYPE_SATA},
    {"/volumeSATA1/satashare", "/volumeSATA1/satashare", TLIB_VOLUME_TYPE_SATA},
    {"/volumeSATA1/satashare/dir", "/volumeSATA1/satashare", TLIB_VOLUME_TYPE_SATA},
    {"/volumeSATA/satashare1-2/x", "/volumeSATA/satashare1-2", TLIB_VOLUME_TYPE_SATA},
    {"/volumeSATA/satashare", "/volumeSATA/satashare", TLIB_VOLUME_TYPE_SATA},
    {"/volumeSATA/satashare/dir", "/volumeSATA/satashare", TLIB_VOLUME_TYPE_SATA},
    // Any path that begins so is on that share.
    {"/volumeSATA/satashare9", "/volumeSATA/satashare", TLIB_VOLUME_TYPE_SATA},
    {"/volumes", nullptr, 0},
    {"/home", nullptr, 0},
    {"", nullptr, 0},
    {"volume1", nullptr, 0},
    {"/volume", nullptr, 0},
    {"/volume1abc", nullptr, 0},
    {"/volume2.snap_x", nullptr, 0},
    {"/volume99999999999", nullptr, 0},
    {"/volumeX", nullptr, 0},
    {"/volumeUSB1", nullptr, 0},
    {"/volumeUSB1/usbshare1", nullptr, 0},
    {"/volumeUSB1/usbsharex", nullptr, 0},
    {"/volumeUSB1/satashare", nullptr, 0},
    {"/volumeUSB/usbshare", nullptr, 0},
    {"/volumeSATA1", nullptr, 0},
    {"/volumeSATA1/satashare1", nullptr, 0},
};

TEST(VolumePathParseEx, RootAndKindOfEveryForm) {
    for (const RootCase &c : kRootCases) {
        SCOPED_TRACE(c.path);
        TLIBVOLUME_ROOT root{};
        // Seeded with TLIBC_ERR_NOT_FOUND so a -1 answer for a path that is not a volume can be
        // shown to leave the error code alone.
        TLIBCErrSet(TLIBC_ERR_NOT_FOUND);
        if (c.root == nullptr) {
            EXPECT_EQ(VolumePathParseEx(c.path, &root), -1);
            // Not a volume path is an answer, not an error.
            EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_NOT_FOUND);
            continue;
        }
        // ASSERT so that no root field is read after a failed parse.
        ASSERT_EQ(VolumePathParseEx(c.path, &root), 0);
        EXPECT_STREQ(root.szRoot, c.root);
        EXPECT_EQ(root.type, c.type);
    }
}

// A null path or a null output fails with TLIBC_ERR_BAD_PARAMETER; the error is zeroed first so
// the code seen is the one this call set.
TEST(VolumePathParseEx, NullArgumentsAreBadParameters) {
    TLIBVOLUME_ROOT root{};
    TLIBCErrSet(0);
    EXPECT_EQ(VolumePathParseEx(nullptr, &root), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(VolumePathParseEx("/volume1", nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

// result is the return value: 1 when a volume number was read, 0 when the path has no volume
// prefix.
struct NumCase {
    const char *path;
    int result;
    int num;
    int type;
};

// Only the prefix is read: /volumeUSB3x still gives 3, while internal paths need the number to end
// the prefix, so /volume3abc and a snapshot path give 0. A number too long to read also gives 0.
const NumCase kNumCases[] = {
    {"/volumeX3/a", 1, 3, TLIB_VOLUME_TYPE_EXPANSION},
    {"/volumeX12", 1, 12, TLIB_VOLUME_TYPE_EXPANSION},
    {"/volume1", 1, 1, TLIB_VOLUME_TYPE_INTERNAL},
    {"/volume12/share/dir", 1, 12, TLIB_VOLUME_TYPE_INTERNAL},
    {"/volumeUSB2/usbshare", 1, 2, TLIB_VOLUME_TYPE_USB},
    {"/volumeSATA1/satashare", 1, 1, TLIB_VOLUME_TYPE_SATA},
    // External disks take whatever number follows, none being 0.
    {"/volumeSATA/satashare", 1, 0, TLIB_VOLUME_TYPE_SATA},
    {"/volumeUSB3x", 1, 3, TLIB_VOLUME_TYPE_USB},
    {"/volume3abc", 0, 0, 0},
    {"/volume1.snap_2", 0, 0, 0},
    {"/volumeXa", 0, 0, 0},
    {"/volumeX", 0, 0, 0},
    {"/volume", 0, 0, 0},
    {"/volumes", 0, 0, 0},
    {"/volume99999999999", 0, 0, 0},
    {"/home", 0, 0, 0},
    {"", 0, 0, 0},
};

TEST(TLIBVolumePathNumParse, NumberAndKindOfEveryPrefix) {
    for (const NumCase &c : kNumCases) {
        SCOPED_TRACE(c.path);
        // Fields are seeded with -7 so a field the call leaves unwritten shows up; they are
        // checked only when the result is 1.
        TLIBVOLUME_NUM num{-7, -7};
        ASSERT_EQ(TLIBVolumePathNumParse(c.path, &num), c.result);
        if (c.result == 1) {
            EXPECT_EQ(num.num, c.num);
            EXPECT_EQ(num.type, c.type);
        }
    }
}

// Null arguments give -1 with TLIBC_ERR_BAD_PARAMETER, which differs from the 0 returned for a
// path that is not a volume.
TEST(TLIBVolumePathNumParse, NullArgumentsAreBadParameters) {
    TLIBVOLUME_NUM num{};
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBVolumePathNumParse(nullptr, &num), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    TLIBCErrSet(0);
    EXPECT_EQ(TLIBVolumePathNumParse("/volume1", nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
