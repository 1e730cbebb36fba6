/*
 * Makes ioctl on the BIOS device file record the request in the file instead of reaching a driver.
 * bios_is_fd recognises the file by identity, and bios_ioctl then overwrites the file with the
 * request number and the request's argument bytes.
 */
#include "bios_device.h"

#include "real_calls.h"

#include <asm/ioctl.h>
#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnsim {
namespace {

constexpr const char *kBiosDevice = "/dev/tarn_bios";

} // namespace

// The descriptor is matched by device and inode, not by path, so any descriptor open on that
// regular file counts.
bool bios_is_fd(int fd) {
    struct stat device {};
    struct stat opened {};
    return ::stat(kBiosDevice, &device) == 0 && S_ISREG(device.st_mode) &&
           ::fstat(fd, &opened) == 0 && opened.st_dev == device.st_dev &&
           opened.st_ino == device.st_ino;
}

int bios_ioctl(int fd, unsigned long request, const void *argument) {
    const std::size_t size = _IOC_SIZE(request);
    if (argument == nullptr && size > 0) {
        errno = EFAULT;
        return -1;
    }
    const std::uint32_t number = static_cast<std::uint32_t>(request);
    // Layout: 4-byte request number at offset 0, then _IOC_SIZE(request) bytes from argument. The
    // truncate drops bytes left from a longer earlier request, so the file holds only the latest
    // one.
    if (real::pwrite(fd, &number, sizeof(number), 0) != static_cast<ssize_t>(sizeof(number)) ||
        (size > 0 &&
         real::pwrite(fd, argument, size, sizeof(number)) != static_cast<ssize_t>(size)) ||
        ::ftruncate(fd, static_cast<off_t>(sizeof(number) + size)) != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace tarnsim
