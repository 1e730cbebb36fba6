/* Holding a named lock of the lock table for a scope. */
#ifndef TARNSDK_FILE_LOCK_TABLE_H
#define TARNSDK_FILE_LOCK_TABLE_H

#include <utility>

#include "tarnsdk/file.h"

namespace tarnsdk {

/* Releases the selector bits (TLIBCFileUnlock) when it goes away, unless released before. */
class FileLockHold {
  public:
    /* For bits that TLIBCFileLock has just obtained. */
    explicit FileLockHold(unsigned int bits) : bits_(bits) {}
    FileLockHold(const FileLockHold &) = delete;
    FileLockHold &operator=(const FileLockHold &) = delete;
    ~FileLockHold() {
        if (bits_ != 0) {
            TLIBCFileUnlock(bits_);
        }
    }
    /* Releases now: the result of TLIBCFileUnlock. */
    int release() { return TLIBCFileUnlock(std::exchange(bits_, 0u)); }

  private:
    unsigned int bits_;
};

} // namespace tarnsdk

#endif
