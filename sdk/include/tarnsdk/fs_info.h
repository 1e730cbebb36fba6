/* File-system information of a mount point, as the kernel's mount table lists it. */
#ifndef TARNSDK_FS_INFO_H
#define TARNSDK_FS_INFO_H

#ifdef __cplusplus
extern "C" {
#endif

/* The file system mounted on one mount point (texts with the table's escapes decoded). */
typedef struct _tag_FSINFO_ {
    char szSource[1024];
    char szType[64];
    char szOptions[1024];
} FSINFO;

/* Fills pInfo with the file system mounted on szMountPoint (the topmost one when several are
 * stacked there); the mount point must be given as the table spells it. 0 on success; -1 with
 * code 0x2000 when nothing is mounted there, 0x0900 when "/proc/mounts" cannot be opened,
 * 0x0100 when a text does not fit its field, 0x0D00 for a missing argument. */
int FSInfoGetAll(const char *szMountPoint, FSINFO *pInfo);

#ifdef __cplusplus
}
#endif

#endif
