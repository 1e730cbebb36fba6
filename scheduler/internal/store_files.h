/* File helpers of the task stores: the advisory lock that serialises savers, and the copy of
 * a whole file that replaces its target in one rename. */
#ifndef TARNSCHED_STORE_FILES_H
#define TARNSCHED_STORE_FILES_H

#include <string_view>

#include "unique_fd.h"

namespace tarnsched {

/* An exclusive advisory lock on a lock file under "/tmp/lock/", held while it lives. Readers
 * take no lock: every file they read is replaced whole. */
class StoreLock {
  public:
    explicit StoreLock(const char *szLockFile);
    /* False (code 0x0400) when the lock could not be taken. */
    bool held() const { return held_; }

  private:
    tarnsdk::UniqueFd fd_;
    bool held_ = false;
};

/* Writes every byte, resuming after short writes and signals: false on a write error. */
bool write_whole(int fd, std::string_view bytes);

/* Copies the source over the target through a temporary file beside the target, with the
 * source's mode, forced to disk: the target is old or new, never partly written. False with
 * code 0x0900 (source), 0x0B00 (write) or 0x2800 (rename). */
bool copy_file_whole(const char *szSource, const char *szTarget);

} // namespace tarnsched

#endif
