// Mounts through the outside tools, run without a shell: every word is a separate argument, so
// a source or mount point can never become part of a command line.
#include "mount_volume.h"

#include <cstring>
#include <syslog.h>

#include "arg_check.h"
#include "disk_sys_device_path_get.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/fs_info.h"

namespace {

/* The log lines of one caller; each takes the position, then the mount point (mkdir) or the
 * source and the mount point (the others). */
struct MountMessages {
    const char *szMkdirFailed;
    const char *szAlreadyMounted;
    const char *szMountFailed;
};

constexpr MountMessages kVolumeMessages = {
    "%s:%d Fail to make directory [%s]",
    "%s:%d Ubifs root [%s] is already mounted on [%s]",
    "%s:%d Fail to mount ubifs volume [%s] on [%s]",
};

constexpr MountMessages kRootMessages = {
    "%s:%d fail to make directory :%s",
    "%s:%d already mounted. dev=%s, path=%s",
    "%s:%d mount root partition failed. devPath=%s, path=%s",
};

bool is_mounted_from(const char *szSource, const char *szMountPoint) {
    FSINFO info;
    return FSInfoGetAll(szMountPoint, &info) == 0 && strcmp(info.szSource, szSource) == 0;
}

int mount_with_tools(const char *szSource, const char *szMountPoint, bool fUbifs,
                     const MountMessages &messages) {
    // The exec children already have /dev/null on their standard streams.
    int status = TLIBCExec("/bin/mkdir", "-p", szMountPoint, nullptr, nullptr);
    if (status != 0) {
        syslog(LOG_ERR, messages.szMkdirFailed, __FILE_NAME__, __LINE__, szMountPoint);
        return status;
    }
    if (is_mounted_from(szSource, szMountPoint)) {
        syslog(LOG_ERR, messages.szAlreadyMounted, __FILE_NAME__, __LINE__, szSource, szMountPoint);
        return 0;
    }
    status = fUbifs ? TLIBCExec("/bin/mount", "-t", "ubifs", szSource, szMountPoint)
                    : TLIBCExec("/bin/mount", szSource, szMountPoint, nullptr, nullptr);
    if (status != 0) {
        syslog(LOG_ERR, messages.szMountFailed, __FILE_NAME__, __LINE__, szSource, szMountPoint);
    }
    return status;
}

} // namespace

extern "C" {

int UPDTMountVolume(const char *szSource, const char *szMountPoint, int fUbifs) {
    if (TLIBC_ARG_INVALID(((void *)0) != szSource, szSource) ||
        TLIBC_ARG_INVALID(((void *)0) != szMountPoint, szMountPoint)) {
        return -1;
    }
    return mount_with_tools(szSource, szMountPoint, fUbifs != 0, kVolumeMessages);
}

int UPDTMountRoot(const char *szDevice) {
    if (TLIBC_ARG_INVALID(((void *)0) != szDevice, szDevice)) {
        return -1;
    }
    return mount_with_tools(szDevice, SZ_TMP_ROOT, false, kRootMessages);
}

int UPDTForceUnmount(const char *szMountPoint) {
    if (TLIBC_ARG_INVALID(((void *)0) != szMountPoint, szMountPoint)) {
        return -1;
    }
    return TLIBCExec("/bin/umount", "-f", szMountPoint, nullptr, nullptr);
}

} // extern "C"
