/*
 * Builds the installed system's root device path: the RAID array or the first disk partition.
 */
#include "disk_sys_device_path_get.h"

#include <cstdio>

#include "tarnsdk/file.h"

extern "C" int UPDTDiskSysDevicePathGet(char *szPath, size_t cbPath) {
    int length = TLIBCConfSupportRaid() ? snprintf(szPath, cbPath, "%s", "/dev/md0")
                                        : snprintf(szPath, cbPath, "%s/%sa1", "/dev", "sd");
    // A truncated write still reports its full length.
    return length >= 0 && static_cast<size_t>(length) < cbPath ? 0 : -1;
}
