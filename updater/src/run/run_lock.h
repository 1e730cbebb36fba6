/* One updater at a time: update mode, configuration mode and disk check mode all hold the same
 * exclusive lock file for the whole run. */
#ifndef UPDATER_RUN_LOCK_H
#define UPDATER_RUN_LOCK_H

#include "unique_fd.h"

#define SZD_LOCK_DIR "/tmp/lock"
#define SZF_UPDATER_LOCK "lock_updater"

/* Exit status of a run that found another run holding the lock; it touched nothing. */
#define UPDT_ERR_RUN_LOCKED 41

namespace updt {

/* Holds the run lock while it lives. */
class RunLock {
  public:
    /* Takes the lock without waiting; held() tells whether it was obtained. */
    RunLock();
    bool held() const { return static_cast<bool>(fd_); }

  private:
    tarnsdk::UniqueFd fd_;
};

} // namespace updt

#endif
