/* The exported replacements. This file declares them itself and includes no C library header
   that declares them too (their exception specifications and redirections would clash). */
#include "bios_device.h"
#include "call405.h"
#include "mtd_device.h"
#include "real_calls.h"
#include "sg_disk.h"
#include "wifi_radio.h"

#include <cerrno>
#include <cstdarg>
#include <linux/fcntl.h>
#include <sys/types.h>

namespace {

/* The mode argument exists only when the file may be created. */
mode_t mode_argument(int flags, va_list arguments) {
    // O_TMPFILE includes the directory bit, so the whole mask is compared; any other open carries
    // no mode argument to read.
    return (flags & O_CREAT) != 0 || (flags & __O_TMPFILE) == __O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, unsigned))
               : 0;
}

/* Shared shape of the open family: injected failures, device flags, descriptor tracking. */
template <typename Open> int open_device(const char *path, int flags, Open open) {
    // The injected failure check runs before the real open, so a device set to fail never gets a
    // descriptor.
    int index = tarnsim::mtd_index_of_open_path(path);
    if (tarnsim::mtd_open_fails(index)) {
        errno = EIO;
        return -1;
    }
    // The flags the caller gave are passed through mtd_open_flags before the real open.
    int fd = open(tarnsim::mtd_open_flags(index, flags));
    if (fd >= 0) {
        // Every successful descriptor goes to mtd_track; close and the dup calls keep that record
        // current.
        tarnsim::mtd_track(fd);
    }
    return fd;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    // The mode is read once here and captured by the lambda, so one open_device serves all four
    // open variants.
    return open_device(path, flags, [&](int f) { return tarnsim::real::open(path, f, mode); });
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_device(path, flags, [&](int f) { return tarnsim::real::open64(path, f, mode); });
}

__attribute__((visibility("default"))) int openat(int dirFd, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_device(path, flags,
                       [&](int f) { return tarnsim::real::openat(dirFd, path, f, mode); });
}

__attribute__((visibility("default"))) int openat64(int dirFd, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_device(path, flags,
                       [&](int f) { return tarnsim::real::openat64(dirFd, path, f, mode); });
}

__attribute__((visibility("default"))) int close(int fd) {
    // The record is dropped before the real close, whether or not that close succeeds.
    tarnsim::mtd_forget(fd);
    return tarnsim::real::close(fd);
}

__attribute__((visibility("default"))) int dup(int fd) {
    int copy = tarnsim::real::dup(fd);
    if (copy >= 0) {
        // The record is copied only once the real dup has succeeded, so the new number gets the
        // same MTD handling as the original.
        tarnsim::mtd_copy(fd, copy);
    }
    return copy;
}

__attribute__((visibility("default"))) int dup2(int fd, int target) {
    int copy = tarnsim::real::dup2(fd, target);
    if (copy >= 0) {
        tarnsim::mtd_copy(fd, copy);
    }
    return copy;
}

__attribute__((visibility("default"))) int dup3(int fd, int target, int flags) {
    int copy = tarnsim::real::dup3(fd, target, flags);
    if (copy >= 0) {
        tarnsim::mtd_copy(fd, copy);
    }
    return copy;
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    // One pointer-sized third argument is taken for every request.
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    // Dispatch order: MTD descriptors first, then sg disk requests, radio requests (chosen by
    // request and argument, not by descriptor), the BIOS file, and only then the real ioctl.
    int index = tarnsim::mtd_index_of_fd(fd);
    if (index < 0 && tarnsim::sg_disk_handles(fd, request)) {
        return tarnsim::sg_disk_ioctl(fd, argument);
    }
    if (index < 0 && tarnsim::wifi_radio_handles(request, argument)) {
        return tarnsim::wifi_radio_ioctl(request, argument);
    }
    if (index < 0 && tarnsim::bios_is_fd(fd)) {
        return tarnsim::bios_ioctl(fd, request, argument);
    }
    return index >= 0 ? tarnsim::mtd_ioctl(fd, index, request, argument)
                      : tarnsim::real::ioctl(fd, request, argument);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *data, std::size_t count) {
    int index = tarnsim::mtd_index_of_fd(fd);
    // Offset -1 tells mtd_write that this is a plain write, not a positioned one.
    return index >= 0 ? tarnsim::mtd_write(fd, index, data, count, -1)
                      : tarnsim::real::write(fd, data, count);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *data, std::size_t count,
                                                      off_t offset) {
    int index = tarnsim::mtd_index_of_fd(fd);
    return index >= 0 ? tarnsim::mtd_write(fd, index, data, count, offset)
                      : tarnsim::real::pwrite(fd, data, count, offset);
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *data, std::size_t count,
                                                        off_t offset) {
    int index = tarnsim::mtd_index_of_fd(fd);
    return index >= 0 ? tarnsim::mtd_write(fd, index, data, count, offset)
                      : tarnsim::real::pwrite64(fd, data, count, offset);
}

__attribute__((visibility("default"))) long syscall(long number, ...) {
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    // Six long arguments are always read, as many as a Linux system call takes, and passed on
    // unchanged.
    for (long &argument : a) {
        argument = va_arg(arguments, long);
    }
    va_end(arguments);
    // Only call 405 is emulated; its first argument is the reserve or release flag.
    if (number == tarnsim::kFlashDriverBufferCall) {
        return tarnsim::flash_driver_buffer_call(a[0]);
    }
    return tarnsim::real::syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"
