/* Files and folders that the updater keeps in folders every local user may write to ("/tmp",
 * "/tmp/lock"): the progress and message files, the work files and the lock. */
#ifndef UPDATER_OWN_FILE_H
#define UPDATER_OWN_FILE_H

#include <sys/types.h>

#include "unique_fd.h"

namespace updt {

/* What open_own_file does when the name is free. */
enum class OwnFileMissing {
    Create, /* create it exclusively, mode 0644 */
    Fail,   /* fail with ENOENT */
};

/* Opens szName (relative to dirFd, or absolute) for reading and writing without following a
 * link. Anything but a regular file of ours with a single name (a link, FIFO, device, socket,
 * another user's file) is refused: the result is then empty and errno tells why. The descriptor
 * does not block. */
tarnsdk::UniqueFd open_own_file(int dirFd, const char *szName,
                                OwnFileMissing missing = OwnFileMissing::Create);

/* Who besides us may add entries to a folder opened with open_own_folder. */
enum class OwnFolderSharing {
    Private, /* nobody: no write permission for group or others */
    Sticky,  /* others too when the sticky bit keeps them from our entries, as in /tmp */
};

/* Creates the folder szPath with the mode when it is missing and opens it without following a
 * link. A folder owned by neither us nor root, or one that others could add entries to beyond
 * what sharing allows, is refused: the result is then empty and errno tells why. */
tarnsdk::UniqueFd open_own_folder(const char *szPath, mode_t mode, OwnFolderSharing sharing);

} // namespace updt

#endif
