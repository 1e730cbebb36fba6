// The process-wide table of named lock files under "/tmp/lock/": advisory whole-file locks
// shared between processes, counted holds within one process.
#include "file_lock_table.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

// TLIBCFileLockCheckDir creates this directory, and every table path lies under it.
constexpr const char *kLockDirectory = "/tmp/lock/";
/* The low four bits of a request are the lock operation (1 shared, 2 exclusive, 4 no wait). */
constexpr unsigned int kOperationMask = 0xF;
// The shared-to-exclusive refusal compares held operations with exactly these values. A hold taken
// with plain LOCK_SH is not caught by it.
constexpr int kSharedNoWait = LOCK_SH | LOCK_NB;
constexpr int kExclusiveNoWait = LOCK_EX | LOCK_NB;
// 50 ms between attempts, which makes 20 retries per second.
constexpr long kRetryNanoseconds = 50L * 1000 * 1000;

// bit selects the entry in a request. holds counts nested obtains within this process, and
// operation keeps the flock operation of the first obtain.
struct LockEntry {
    const char *path;
    unsigned int bit;
    tarnsdk::UniqueFd fd; // open while held by this process
    int holds = 0;
    int operation = 0;
};

/* In walking order. */
LockEntry gLockTable[] = {
    {"/tmp/lock/lock_tarninfo", 0x800, {}},
    {"/tmp/lock/lock_pw", 0x10, {}},
    {"/tmp/lock/lock_gr", 0x20, {}},
    {"/tmp/lock/lock_rc", 0x80, {}},
    {"/tmp/lock/lock_host", 0x100, {}},
    {"/tmp/lock/lock_smb", 0x40, {}},
    {"/tmp/lock/lock_exports", 0x200, {}},
    {"/tmp/lock/lock_nw", 0x400, {}},
    {"/tmp/lock/lock_apple", 0x1000, {}},
    {"/tmp/lock/lock_snmp", 0x2000, {}},
    {"/tmp/lock/lock_win", 0x4000, {}},
    {"/tmp/lock/lock_tapebkp", 0x8000, {}},
    {"/tmp/lock/lock_connect", 0x10000, {}},
    {"/tmp/lock/lock_usbidmap", 0x20000, {}},
    {"/tmp/lock/lock_duseruid", 0x40000, {}},
    {"/tmp/lock/lock_dusergid", 0x80000, {}},
    {"/tmp/lock/lock_fstab", 0x100000, {}},
    {"/tmp/lock/lock_hotswap", 0x200000, {}},
    {"/tmp/lock/lock_space", 0x400000, {}},
    {"/tmp/lock/lock_ttys1", 0x800000, {}},
    {"/tmp/lock/lock_srvmgr", 0x1000000, {}},
    {"/tmp/lock/lock_tarnmount", 0x2000000, {}},
    {"/tmp/lock/lock_lunbkptask", 0x4000000, {}},
    {"/tmp/lock/lock_lunbkp_env", 0x8000000, {}},
    {"/tmp/lock/lock_pkg", 0x10000000, {}},
    {"/tmp/lock/lock_ftp_currlog", 0x20000000, {}},
    {"/tmp/lock/lock_sshd_refernce", 0x40000000, {}},
    {"/tmp/lock/lock_sftp_currlog", 0x80000000, {}},
};
// All 28 bits are distinct and at least 0x10, so none overlaps the operation mask. Every process
// walks the table in the same order.
static_assert(sizeof(gLockTable) / sizeof(gLockTable[0]) == 28);

enum class Attempt { Obtained, Busy, Refused };

/* Drops one hold; the last one releases the lock and closes the file. False when releasing
 * or closing failed (the entry is reset all the same). */
bool drop_hold(LockEntry &entry) {
    // A nested hold only decrements the count; the file lock stays.
    if (entry.holds > 1) {
        --entry.holds;
        return true;
    }
    // Both the unlock and the close are attempted even when the unlock fails.
    bool released = flock(entry.fd.get(), LOCK_UN) == 0;
    bool closed = entry.fd.close() == 0;
    entry.holds = 0;
    entry.operation = 0;
    return released && closed;
}

/* Gives back what one attempt took. */
void undo_attempt(unsigned int touched) {
    // Only entries touched by this attempt are undone. A hold counted on an already-open entry is
    // given back by decrementing it, and a lock opened by this attempt is released.
    for (LockEntry &entry : gLockTable) {
        if ((touched & entry.bit) != 0 && entry.fd) {
            drop_hold(entry);
        }
    }
}

// Obtained when every selected entry is held. Busy when a file could not be opened or flock
// failed, which the caller retries. Refused when a shared hold would have to become exclusive,
// which is not retried.
Attempt attempt_locks(unsigned int bits, int operation) {
    unsigned int touched = 0;
    bool complete = true;
    for (LockEntry &entry : gLockTable) {
        if ((bits & entry.bit) == 0) {
            continue;
        }
        // An entry already held only gains a hold; the new operation is not applied to it with
        // flock.
        if (entry.fd) {
            ++entry.holds;
            touched |= entry.bit;
            // A shared hold cannot become exclusive without waiting on ourselves.
            if (entry.operation == kSharedNoWait && operation == kExclusiveNoWait) {
                undo_attempt(touched);
                return Attempt::Refused;
            }
            continue;
        }
        // Read access is enough for flock. A file that cannot be opened does not stop the walk,
        // but the attempt then ends Busy and everything taken is undone.
        tarnsdk::UniqueFd fd(open(entry.path, O_RDONLY | O_CLOEXEC));
        if (!fd) {
            complete = false;
            continue;
        }
        entry.fd = std::move(fd);
        entry.holds = 1;
        touched |= entry.bit;
        // The operation comes straight from the request: with LOCK_NB set, a lock held elsewhere
        // fails at once instead of waiting. For example, request 0x36 asks for lock_pw and lock_gr
        // with LOCK_EX|LOCK_NB.
        if (flock(entry.fd.get(), operation) != 0) {
            undo_attempt(touched);
            return Attempt::Busy;
        }
        entry.operation = operation;
    }
    if (!complete) {
        undo_attempt(touched);
        return Attempt::Busy;
    }
    return Attempt::Obtained;
}

/* Attempt k (from 0) runs while 5k <= 100 * time-out: 20 retries per second plus the first. */
int64_t attempt_count(int secTimeout) {
    // For example, a time-out of 3 gives 61 attempts: the first plus 60 retries 50 ms apart. A
    // time-out of zero or below gives a single attempt.
    return secTimeout > 0 ? int64_t{20} * secTimeout + 1 : 1;
}

void wait_before_retry() {
    struct timespec pause = {0, kRetryNanoseconds};
    // nanosleep writes the time left back into pause, so an interrupted sleep resumes only for the
    // remainder.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

} // namespace

extern "C" {

// mkdir's mode is reduced by the umask; the chmod afterwards sets 0755 exactly. EEXIST from a
// concurrent creator is accepted if the path is a directory.
int TLIBCFileLockCheckDir(void) {
    struct stat status {};
    if (stat(kLockDirectory, &status) != 0 || !S_ISDIR(status.st_mode)) {
        if (mkdir(kLockDirectory, 0700) == 0) {
            if (chmod(kLockDirectory, 0755) != 0) {
                TLIBC_ERR_SET(TLIBC_ERR_LOCK_DIR);
                return -1;
            }
        } else if (errno != EEXIST || stat(kLockDirectory, &status) != 0 ||
                   !S_ISDIR(status.st_mode)) {
            TLIBC_ERR_SET(TLIBC_ERR_LOCK_DIR);
            return -1;
        }
    }
    for (const LockEntry &entry : gLockTable) {
        if (stat(entry.path, &status) == 0 && S_ISREG(status.st_mode)) {
            continue;
        }
        // Only creates a missing lock file; the descriptor closes as fd leaves scope.
        tarnsdk::UniqueFd fd(open(entry.path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
        if (!fd) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
    }
    return 0;
}

int TLIBCFileLock(unsigned int request, int secTimeout) {
    if (TLIBCFileLockCheckDir() != 0) {
        return -1;
    }
    // Bits above the low four select entries; the low four are passed to flock as the operation.
    const unsigned int bits = request & ~kOperationMask;
    const int operation = static_cast<int>(request & kOperationMask);
    const int64_t attempts = attempt_count(secTimeout);
    for (int64_t attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            wait_before_retry();
        }
        // Refused ends at once, since waiting cannot help a hold of this same process.
        switch (attempt_locks(bits, operation)) {
        case Attempt::Obtained:
            return 0;
        case Attempt::Refused:
            TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
            return -1;
        case Attempt::Busy:
            break;
        }
    }
    // Every attempt found a lock busy or a file missing.
    TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
    return -1;
}

// Bits that are not held are ignored. A failing entry is recorded and the walk still releases the
// others.
int TLIBCFileUnlock(unsigned int bits) {
    int result = 0;
    for (LockEntry &entry : gLockTable) {
        if ((bits & entry.bit) != 0 && entry.fd && !drop_hold(entry)) {
            TLIBC_ERR_SET(TLIBC_ERR_UNLOCK);
            result = -1;
        }
    }
    return result;
}

// holds and operation are reset even when a close fails, so the table reads as empty afterwards.
int TLIBCFileCloseLock(void) {
    // In a child process: the parent's locks stay; only our copies of the descriptors go.
    int result = 0;
    for (LockEntry &entry : gLockTable) {
        if (entry.fd && entry.fd.close() != 0) {
            result = -1;
        }
        entry.holds = 0;
        entry.operation = 0;
    }
    return result;
}

} // extern "C"
