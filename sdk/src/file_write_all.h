/* Writing a whole buffer to a descriptor. */
#ifndef TARNSDK_FILE_WRITE_ALL_H
#define TARNSDK_FILE_WRITE_ALL_H

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace tarnsdk {

/* Writes every byte, resuming after short writes and signals; false on a write error. */
inline bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace tarnsdk

#endif
