/* The boot lock: exclusive use of the USB boot device's second partition, shared with the other
 * programs of the appliance that write to it, mounted on "/tmp/bootmnt" while held. */
#ifndef UPDATER_BOOT_LOCK_H
#define UPDATER_BOOT_LOCK_H

#define SZ_BOOT_LOCK_DEFAULT_DEVICE "/dev/tarnboot2"
#define SZD_BOOT_MOUNT_POINT "/tmp/bootmnt"
#define SZF_INSTALL_FLAG "/proc/sys/kernel/tarn_install_flag"
/* Key of the semaphore set that every writer of the boot device takes first. */
#define TARN_BOOT_SEM_KEY 0x36841471

extern "C" {
/* Stores the id of the boot-device semaphore set, creating it (free) when it does not exist.
 * 1 when an id is available, 0 on failure. */
int TARNBootSemGet(int *pSemId);
/* unlock 1: take the lock and mount szDevice (null: the default device) on the mount point;
 * 0, or -1 with the lock given back. Any other flag: unmount and give back the lock; 0. */
int TARNBootLockSet(const char *szDevice, int unlock);
/* TARNBootLockSet on the default device with unlock 1. */
int TARNBootPartitionOpen(void);
/* TARNBootLockSet on the default device with unlock 0; always 0. */
int TARNBootPartitionClose(void);
}

#endif
