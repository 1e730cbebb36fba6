/* Mounting the updater's volumes (UBIFS volumes, the eMMC boot partition, the installed root file
 * system) with the outside mount tools, and the forced unmount. */
#ifndef UPDATER_MOUNT_VOLUME_H
#define UPDATER_MOUNT_VOLUME_H

extern "C" {
/* Mounts szSource on szMountPoint (created when missing), as UBIFS when fUbifs is set. 0 also when
 * szSource is already mounted there; else the non-zero exit status of the failing command. */
int UPDTMountVolume(const char *szSource, const char *szMountPoint, int fUbifs);
/* Mounts the installed root file system's device on "/tmpRoot": 0, or non-zero. */
int UPDTMountRoot(const char *szDevice);
/* Runs "/bin/umount -f" on the mount point; its exit status. */
int UPDTForceUnmount(const char *szMountPoint);
}

#endif
