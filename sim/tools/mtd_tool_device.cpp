/*
 * Opens an MTD device and reads its geometry with MEMGETINFO into one struct, and writes whole
 * buffers for the flash tools. Callers check only the descriptor: an empty one means the reason
 * has already been printed.
 */
#include "mtd_tool_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarnsim {

MtdToolDevice open_mtd_device(const char *tool, const std::string &path, int flags) {
    // info starts zeroed, so it stays zero when open fails.
    MtdToolDevice device{tarnsdk::UniqueFd(::open(path.c_str(), flags | O_CLOEXEC)), {}};
    if (!device.fd) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", tool, path.c_str(), std::strerror(errno));
        return device;
    }
    if (::ioctl(device.fd.get(), MEMGETINFO, &device.info) != 0) {
        std::fprintf(stderr, "%s: MEMGETINFO on %s: %s\n", tool, path.c_str(),
                     std::strerror(errno));
        // Closes a descriptor that opened but is not a usable MTD device, so the caller sees the
        // same empty descriptor as for a failed open.
        device.fd.reset();
    }
    return device;
}

bool write_all(int fd, const void *data, std::size_t length) {
    const char *next = static_cast<const char *>(data);
    while (length > 0) {
        ssize_t written = ::write(fd, next, length);
        // A write interrupted by a signal is retried.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of zero bytes would repeat forever, so it is reported as an EIO failure.
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        // After a partial write the loop continues with the bytes that are left.
        next += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace tarnsim
