/*
 * Writes a file whole: it removes whatever is at the path, creates a fresh file exclusively with
 * the requested mode, writes the full text, and syncs it to disk before closing.
 */
#include "new_file.h"

#include "unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwireless::wifi {

bool WriteNewFile(const std::string &path, const std::string &text, mode_t mode) {
    // A file that is already missing is fine; any other unlink error stops before anything is
    // written.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    tarnsdk::UniqueFd fd(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    // fchmod sets the exact mode, which the umask may have narrowed at open.
    if (!fd || fchmod(fd.get(), mode) != 0) {
        return false;
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = write(fd.get(), text.data() + done, text.size() - done);
        // A write cut short by a signal is retried, and a write of zero bytes counts as failure,
        // so the loop cannot spin.
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    // The file must be both synced and closed for the call to return true.
    return fsync(fd.get()) == 0 && fd.close() == 0;
}

} // namespace tarnwireless::wifi
