/* Files that the updater keeps in folders every local user may write to ("/tmp", "/tmp/lock"). */
#ifndef UPDATER_OWN_FILE_H
#define UPDATER_OWN_FILE_H

#include "unique_fd.h"

namespace updt {

/* Opens szName (relative to dirFd, or absolute) for reading and writing without following a
 * link; a missing file is created exclusively with mode 0644. Anything but a regular file of
 * ours with a single name (a link, FIFO, device, socket, another user's file) is refused: the
 * result is then empty and errno tells why. The descriptor does not block. */
tarnsdk::UniqueFd open_own_file(int dirFd, const char *szName);

} // namespace updt

#endif
