/* The vendor flash area holding the test flag record, and the System V semaphore its users
 * share. The area is a device read and written whole at the record's offset. */
#include <cerrno>
#include <fcntl.h>
#include <sys/sem.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "hwctrl/manutil.h"
#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

constexpr const char *kVendorArea = "/dev/tarn_vendor";
constexpr off_t kTestFlagOffset = 0;
// A fixed key, so every process reaches the same semaphore.
constexpr key_t kVendorSemaphoreKey = 0x54564E44; /* "TVND" */
// Only entering waits, for up to this long; releasing never blocks.
constexpr time_t kSemaphoreWaitSeconds = 10;

/* The semaphore, created free (value 1) by its first user. */
int vendor_semaphore() {
    // IPC_EXCL tells the creator apart: only the creator sets the value to 1, and later users open
    // the existing set. An error other than EEXIST gives -1.
    int id = semget(kVendorSemaphoreKey, 1, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) != 0) {
            return -1;
        }
        return id;
    }
    return errno == EEXIST ? semget(kVendorSemaphoreKey, 1, 0600) : -1;
}

int semaphore_step(short delta) {
    int id = vendor_semaphore();
    if (id < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return -1;
    }
    // SEM_UNDO makes the kernel undo a process's steps when it exits, so a holder that dies does
    // not leave the area locked. An interrupted wait is retried with the full wait again, and a
    // timeout is reported as TLIBC_ERR_LOCK_TIMEOUT.
    sembuf operation{0, delta, SEM_UNDO};
    timespec wait{kSemaphoreWaitSeconds, 0};
    while (semtimedop(id, &operation, 1, delta < 0 ? &wait : nullptr) != 0) {
        if (errno != EINTR) {
            TLIBC_ERR_SET(errno == EAGAIN ? TLIBC_ERR_LOCK_TIMEOUT : TLIBC_ERR_SYSTEM);
            return -1;
        }
    }
    return 0;
}

int read_record(TARN_MTD_VENDER_TEST_FLAG *pFlag) {
    if (pFlag == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    tarnsdk::UniqueFd fd(open(kVendorArea, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // Reads the whole record at offset 0 in one call; a short read counts as a failure.
    if (pread(fd.get(), pFlag, sizeof(*pFlag), kTestFlagOffset) !=
        static_cast<ssize_t>(sizeof(*pFlag))) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" {

int TARNManutilVenderSemaphoreEnter(void) {
    return semaphore_step(-1);
}

int TARNManutilVenderSemaphoreRelease(void) {
    return semaphore_step(1);
}

// Both readers run the same code and neither takes the semaphore; callers that need a consistent
// read-change-write hold it themselves.
int TARNManutilGetTestFlag(TARN_MTD_VENDER_TEST_FLAG *pFlag) {
    return read_record(pFlag);
}

int TARNManutilGetTestFlagWrapper(TARN_MTD_VENDER_TEST_FLAG *pFlag) {
    return read_record(pFlag);
}

int TARNManutilSetTestFlag(const TARN_MTD_VENDER_TEST_FLAG *pFlag) {
    if (pFlag == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    tarnsdk::UniqueFd fd(open(kVendorArea, O_WRONLY | O_CLOEXEC));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // fsync and the checked close make a write error that shows up late still return -1.
    if (pwrite(fd.get(), pFlag, sizeof(*pFlag), kTestFlagOffset) !=
            static_cast<ssize_t>(sizeof(*pFlag)) ||
        fsync(fd.get()) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    return fd.close() == 0 ? 0 : (TLIBC_ERR_SET(TLIBC_ERR_WRITE), -1);
}

} // extern "C"
