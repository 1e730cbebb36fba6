/* Listing, reading, setting and resetting the test flags in the vendor area. */
#include <cstdio>
#include <syslog.h>

#include "hwctrl/manutil.h"
#include "tarnsdk/error.h"
#include "testflag_record.h"

namespace {

/* Holds the vendor area's semaphore for one read-change-write. */
class VendorAreaLock {
  public:
    // Enters the semaphore at construction. On failure it logs, held() stays false, and every
    // caller here returns -1 before reading the area.
    VendorAreaLock() : held_(TARNManutilVenderSemaphoreEnter() == 0) {
        if (!held_) {
            syslog(LOG_ERR, "%s:%d failed to call TARNManutilVenderSemaphoreEnter()", __FILE_NAME__,
                   __LINE__);
        }
    }
    // Releases only a semaphore this object entered: a release without a matching enter would
    // raise the count above one and let two users into the area at once.
    ~VendorAreaLock() {
        if (held_ && TARNManutilVenderSemaphoreRelease() != 0) {
            syslog(LOG_ERR, "%s:%d failed to call TARNManutilVenderSemaphoreRelease()",
                   __FILE_NAME__, __LINE__);
        }
    }
    // Not copyable, so exactly one destructor releases what the constructor entered.
    VendorAreaLock(const VendorAreaLock &) = delete;
    VendorAreaLock &operator=(const VendorAreaLock &) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

// Logs a failed read and gives -1, so a caller can return it in one statement; write_failed does
// the same for writes.
int read_failed() {
    syslog(LOG_ERR, "%s:%d failed to read the test flags " TLIBC_ERR_POS_FMT, __FILE_NAME__,
           __LINE__, TLIBC_ERR_POS_ARGS);
    return -1;
}

int write_failed() {
    syslog(LOG_ERR, "%s:%d failed to write the test flags " TLIBC_ERR_POS_FMT, __FILE_NAME__,
           __LINE__, TLIBC_ERR_POS_ARGS);
    return -1;
}

} // namespace

extern "C" {

// Holds the lock from the read to the write. Any bInit other than TRUE clears the record. With
// TRUE the record is cleared only when the memory counter is erased, so a record whose counter is
// 5 is left alone and 0 is returned.
int TARNManutilTestFlagReset(BOOL bInit) {
    VendorAreaLock lock;
    if (!lock.held()) {
        return -1;
    }
    TARN_MTD_VENDER_TEST_FLAG flag;
    if (TARNManutilGetTestFlag(&flag) != 0) {
        return read_failed();
    }
    if (bInit != TRUE || flag.testFlag.uiPTBurninMemoryCounter == hwctrl::kErasedCounter) {
        flag = TARN_MTD_VENDER_TEST_FLAG{};
        if (TARNManutilSetTestFlag(&flag) != 0) {
            return write_failed();
        }
    }
    return 0;
}

// Takes no lock; it only reads the record and prints flag_report's text.
int TARNManutilTestFlagList(void) {
    TARN_MTD_VENDER_TEST_FLAG flag;
    if (TARNManutilGetTestFlagWrapper(&flag) != 0) {
        return read_failed();
    }
    std::fputs(hwctrl::flag_report(flag.testFlag).c_str(), stdout);
    return 0;
}

int TARNManutilTestFlagGet(char *name) {
    if (name == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    TARN_MTD_VENDER_TEST_FLAG flag;
    if (TARNManutilGetTestFlagWrapper(&flag) != 0) {
        return read_failed();
    }
    std::optional<hwctrl::FlagReading> reading = hwctrl::read_flag(flag.testFlag, name);
    if (!reading) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // A counter prints its value even when it is erased, but then returns -1. An item prints its
    // status text and returns its byte, e.g. 2 for Fail.
    if (reading->counter) {
        std::printf("%u\n", reading->value);
        return reading->value == hwctrl::kErasedCounter ? -1 : static_cast<int>(reading->value);
    }
    std::printf("%s\n", hwctrl::status_text(static_cast<unsigned char>(reading->value)));
    return static_cast<int>(reading->value);
}

int TARNManutilTestFlagSet(char *name, char *value) {
    if (name == nullptr || value == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Taken after the argument check, so bad arguments never wait on the semaphore. It is held
    // until the write-back, so no other user's change lands between the read and the write.
    VendorAreaLock lock;
    if (!lock.held()) {
        return -1;
    }
    TARN_MTD_VENDER_TEST_FLAG flag;
    if (TARNManutilGetTestFlag(&flag) != 0) {
        return read_failed();
    }
    switch (hwctrl::apply_flag(flag.testFlag, name, value)) {
    case hwctrl::SetResult::UnknownName:
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    case hwctrl::SetResult::BadValue:
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    // Written also covers changes apply_flag ignores, so the unchanged record is written back and
    // 0 is returned.
    case hwctrl::SetResult::Written:
        break;
    }
    return TARNManutilSetTestFlag(&flag) == 0 ? 0 : write_failed();
}

} // extern "C"
