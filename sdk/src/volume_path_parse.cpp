// VolumePathParseEx: the root and kind of the volume that holds a path.
#include <cstdio>

#include "arg_check.h"
#include "tarnsdk/volume.h"
#include "volume_path_cursor.h"

namespace {

using tarnsdk::VolumePathCursor;

// kVolume is a prefix of kVolumeX: in "/volumeX2", word(kVolume) matches and number then fails on
// 'X', so the later parser handles that path.
constexpr char kVolume[] = "/volume";
constexpr char kVolumeX[] = "/volumeX";

/* A kind of external disk: its mount prefix and the name of its share directory. */
struct ExternalDisk {
    const char *prefix;
    const char *share;
    int type;
};
constexpr ExternalDisk kUsb = {"/volumeUSB", "usbshare", TLIB_VOLUME_TYPE_USB};
constexpr ExternalDisk kSata = {"/volumeSATA", "satashare", TLIB_VOLUME_TYPE_SATA};

// Always true, so it can end an && chain: pRoot is written only after every earlier step has
// matched, and snprintf cuts a root longer than szRoot.
template <typename... Args>
bool write_root(PTLIBVOLUME_ROOT pRoot, int type, const char *szFormat, Args... args) {
    snprintf(pRoot->szRoot, sizeof(pRoot->szRoot), szFormat, args...);
    pRoot->type = type;
    return true;
}

/* "/volume" N ".snap_" M */
bool parse_snapshot(const char *szPath, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    int n = 0;
    int m = 0;
    // For "/volume2.snap_15/a" the root is "/volume2.snap_15"; a plain "/volume2/a" fails at
    // ".snap_".
    return c.word(kVolume) && c.number(n) && c.word(".snap_") && c.number(m) && c.component_end() &&
           write_root(pRoot, TLIB_VOLUME_TYPE_INTERNAL, "%s%d.snap_%d", kVolume, n, m);
}

/* "/volume" N or "/volumeX" N */
bool parse_numbered(const char *szPath, const char *szPrefix, int type, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    int n = 0;
    // The root is rebuilt from the parsed number, so "/volume007/x" gives "/volume7", while
    // "/volume12abc" fails at component_end.
    return c.word(szPrefix) && c.number(n) && c.component_end() &&
           write_root(pRoot, type, "%s%d", szPrefix, n);
}

/* prefix N "/" share A "-" B */
bool parse_disk_partition(const char *szPath, const ExternalDisk &disk, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    int n = 0;
    int a = 0;
    int b = 0;
    // For "/volumeUSB3/usbshare1-2/x" the root is "/volumeUSB3/usbshare1-2".
    return c.word(disk.prefix) && c.number(n) && c.word("/") && c.word(disk.share) && c.number(a) &&
           c.word("-") && c.number(b) && c.component_end() &&
           write_root(pRoot, disk.type, "%s%d/%s%d-%d", disk.prefix, n, disk.share, a, b);
}

/* prefix N "/" share */
bool parse_disk_share(const char *szPath, const ExternalDisk &disk, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    int n = 0;
    // A share name followed directly by digits, as in "usbshare1-2", fails component_end here.
    return c.word(disk.prefix) && c.number(n) && c.word("/") && c.word(disk.share) &&
           c.component_end() && write_root(pRoot, disk.type, "%s%d/%s", disk.prefix, n, disk.share);
}

/* "/volumeSATA/satashare" A "-" B, without a disk number */
bool parse_sata_unnumbered_partition(const char *szPath, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    int a = 0;
    int b = 0;
    // Covers a SATA path with no disk number, such as "/volumeSATA/satashare1-2".
    return c.word(kSata.prefix) && c.word("/") && c.word(kSata.share) && c.number(a) &&
           c.word("-") && c.number(b) && c.component_end() &&
           write_root(pRoot, kSata.type, "%s/%s%d-%d", kSata.prefix, kSata.share, a, b);
}

/* Anything below "/volumeSATA/satashare" */
bool parse_sata_unnumbered_share(const char *szPath, PTLIBVOLUME_ROOT pRoot) {
    VolumePathCursor c(szPath);
    // There is no end check: any path that starts this way matches, "/volumeSATA/satashare9"
    // included, so this parser has to come last.
    return c.word(kSata.prefix) && c.word("/") && c.word(kSata.share) &&
           write_root(pRoot, kSata.type, "%s/%s", kSata.prefix, kSata.share);
}

} // namespace

extern "C" int VolumePathParseEx(const char *szPath, PTLIBVOLUME_ROOT pRoot) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPath, szPath) ||
        TLIBC_ARG_INVALID(((void *)0) != pRoot, pRoot)) {
        return -1;
    }
    // In this order: a snapshot also starts like its volume.
    bool parsed =
        parse_snapshot(szPath, pRoot) ||
        parse_numbered(szPath, kVolume, TLIB_VOLUME_TYPE_INTERNAL, pRoot) ||
        parse_numbered(szPath, kVolumeX, TLIB_VOLUME_TYPE_EXPANSION, pRoot) ||
        parse_disk_partition(szPath, kUsb, pRoot) || parse_disk_share(szPath, kUsb, pRoot) ||
        parse_disk_partition(szPath, kSata, pRoot) || parse_disk_share(szPath, kSata, pRoot) ||
        parse_sata_unnumbered_partition(szPath, pRoot) ||
        parse_sata_unnumbered_share(szPath, pRoot);
    // Each parser starts its own cursor, so a partial match leaves nothing behind for the next
    // one; returns 0 on a match and -1 otherwise.
    return parsed ? 0 : -1;
}
