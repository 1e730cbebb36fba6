// The boot lock. Every program that writes the USB boot device waits on one System V semaphore
// first; on USB-boot models the kernel is also told, through a reference count, that the device
// is in use. Both operations on the semaphore carry SEM_UNDO so that a process that dies while
// holding the lock gives it back.
#include "boot_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "arg_check.h"
#include "manutil_is_usb_boot.h"
#include "unique_fd.h"

/* Diagnostics of this unit carry "boot_lock(line): ". */
#define BOOT_LOCK_LOG(fmt, ...)                                                                    \
    syslog(LOG_ERR, "%s(%d): " fmt, "boot_lock", __LINE__, ##__VA_ARGS__)

namespace {

/* What the current open took, so that giving the lock back undoes exactly that: a second +1 on
 * the semaphore would let two writers in, a "0" without a "1" would under-count the users. */
bool gSemHeld = false;
bool gRefCountRaised = false;

int sem_adjust(int semId, short delta) {
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    int rc;
    do {
        rc = semop(semId, &op, 1);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

enum class RefCountWrite { Ok, OpenFailed, ShortWrite };

RefCountWrite write_ref_count(const char *szValue) {
    tarnsdk::UniqueFd fd(open(SZF_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
    if (!fd) {
        return RefCountWrite::OpenFailed;
    }
    return write(fd.get(), szValue, 1) == 1 ? RefCountWrite::Ok : RefCountWrite::ShortWrite;
}

/* Gives the semaphore back when this process holds it. */
void signal_sem() {
    if (!gSemHeld) {
        return;
    }
    gSemHeld = false;
    // The id is copied out of the variable whose address the lookup takes: at -O3, GCC 12
    // otherwise reports a false dangling pointer to it in the semop failure message.
    int found = -1;
    const bool haveSem = TARNBootSemGet(&found) != 0;
    const int semId = found;
    if (!haveSem) {
        syslog(LOG_ERR, "TARNBootSemGet fail\n");
    } else if (sem_adjust(semId, 1) != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", semId, errno);
    } else {
        return;
    }
    syslog(LOG_ERR, "Signal fail");
}

void release() {
    if (gRefCountRaised) {
        gRefCountRaised = false;
        switch (write_ref_count("0")) {
        case RefCountWrite::OpenFailed:
            BOOT_LOCK_LOG("failed to open %s", SZF_INSTALL_FLAG);
            break;
        case RefCountWrite::ShortWrite:
            BOOT_LOCK_LOG("failed to dec refcnt on %s", SZF_INSTALL_FLAG);
            break;
        case RefCountWrite::Ok:
            break;
        }
    }
    signal_sem();
}

/* Waits for the semaphore. When it cannot be used the caller goes on without it. */
bool wait_sem() {
    int semId = -1;
    if (!TARNBootSemGet(&semId)) {
        syslog(LOG_ERR, "TARNBootSemGet fail\n");
        return false;
    }
    if (sem_adjust(semId, -1) != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", semId, errno);
        return false;
    }
    gSemHeld = true;
    return true;
}

void acquire() {
    if (!wait_sem()) {
        syslog(LOG_ERR, "Wait fail");
        return;
    }
    if (!TARNIsUsbBoot()) {
        return;
    }
    switch (write_ref_count("1")) {
    case RefCountWrite::Ok:
        gRefCountRaised = true;
        return;
    case RefCountWrite::OpenFailed:
        BOOT_LOCK_LOG("failed to open %s", SZF_INSTALL_FLAG);
        break;
    case RefCountWrite::ShortWrite:
        BOOT_LOCK_LOG("failed to inc refcnt on %s", SZF_INSTALL_FLAG);
        break;
    }
    signal_sem();
}

int open_boot_partition(const char *szDevice) {
    acquire();
    if (mkdir(SZD_BOOT_MOUNT_POINT, 0777) != 0 && errno != EEXIST) {
        BOOT_LOCK_LOG("failed to mkdir.");
        release();
        return -1;
    }
    if (mount(szDevice, SZD_BOOT_MOUNT_POINT, "ext2", MS_SILENT, nullptr) == 0) {
        return 0;
    }
    // A partition busy elsewhere would be busy for every type: only another error means the
    // file system may be of the other kind.
    if (errno != EBUSY) {
        if (mount(szDevice, SZD_BOOT_MOUNT_POINT, "vfat", MS_SILENT, nullptr) == 0) {
            return 0;
        }
        if (errno != EBUSY) {
            BOOT_LOCK_LOG("failed to mount boot device %s %s (errno:%d)", szDevice,
                          SZD_BOOT_MOUNT_POINT, errno);
        }
    }
    release();
    return -1;
}

} // namespace

extern "C" {

int TARNBootSemGet(int *pSemId) {
    if (TLIBC_ARG_INVALID(((void *)0) != pSemId, pSemId)) {
        return 0;
    }
    int semId = semget(TARN_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (semId >= 0) {
        // The creator makes the new set free; the others find it below.
        *pSemId = semId;
        return semctl(semId, 0, SETVAL, 1) == 0 ? 1 : 0;
    }
    *pSemId = semget(TARN_BOOT_SEM_KEY, 1, 0666);
    return 1;
}

int TARNBootLockSet(const char *szDevice, int unlock) {
    if (szDevice == nullptr) {
        szDevice = SZ_BOOT_LOCK_DEFAULT_DEVICE;
    }
    if (unlock == 1) {
        return open_boot_partition(szDevice);
    }
    umount(SZD_BOOT_MOUNT_POINT);
    release();
    return 0;
}

int TARNBootPartitionOpen(void) {
    return TARNBootLockSet(SZ_BOOT_LOCK_DEFAULT_DEVICE, 1);
}

int TARNBootPartitionClose(void) {
    return TARNBootLockSet(SZ_BOOT_LOCK_DEFAULT_DEVICE, 0);
}

} // extern "C"
