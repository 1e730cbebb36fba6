/* Device of the installed system's root file system. */
#ifndef UPDATER_DISK_SYS_DEVICE_PATH_GET_H
#define UPDATER_DISK_SYS_DEVICE_PATH_GET_H

#include <cstddef>

#define SZ_TMP_ROOT "/tmpRoot"

extern "C" {
/* "/dev/md0" on RAID models, else the first partition of the first disk. 0, or -1 when the
 * buffer is too small. */
int UPDTDiskSysDevicePathGet(char *szPath, size_t cbPath);
}

#endif
