/*
 * Forwards each replaced call to the next definition of the same symbol, which dlsym(RTLD_NEXT)
 * finds. Each wrapper caches its address in its own static atomic slot, resolved by next_symbol on
 * first use. When the lookup finds nothing, the wrapper sets ENOSYS and answers -1 without calling
 * anything. Callees with variadic prototypes, such as open, ioctl and syscall, always receive the
 * fixed arguments these wrappers take.
 */
#include "real_calls.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace tarnsim::real {
namespace {

/* Resolved once per name; a race only resolves the same address twice. */
template <typename Function> Function *next_symbol(std::atomic<void *> &slot, const char *name) {
    // Acquire pairs with the release below, so a thread that sees the address sees it complete. A
    // failed lookup stores nullptr and is retried on the next call.
    void *address = slot.load(std::memory_order_acquire);
    if (address == nullptr) {
        address = ::dlsym(RTLD_NEXT, name);
        slot.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Function *>(address);
}

using OpenCall = int(const char *, int, ...);
using OpenAtCall = int(int, const char *, int, ...);
using FdCall = int(int);
using IoctlCall = int(int, unsigned long, ...);
using WriteCall = ssize_t(int, const void *, std::size_t);
using PwriteCall = ssize_t(int, const void *, std::size_t, off_t);
using Dup2Call = int(int, int);
using Dup3Call = int(int, int, int);
using SyscallCall = long(long, ...);

// The static slot is local to each function that expands the macro, so every wrapper has its own
// cache. The early return exits the enclosing wrapper, so the macro only fits functions that
// answer an integer.
#define TARNSIM_NEXT(name, type)                                                                   \
    static std::atomic<void *> slot{nullptr};                                                      \
    type *next = next_symbol<type>(slot, name);                                                    \
    if (next == nullptr) {                                                                         \
        errno = ENOSYS;                                                                            \
        return -1;                                                                                 \
    }

} // namespace

// mode is always passed, even without O_CREAT; open reads it only when creating a file.
int open(const char *path, int flags, mode_t mode) {
    TARNSIM_NEXT("open", OpenCall);
    return next(path, flags, mode);
}

int open64(const char *path, int flags, mode_t mode) {
    TARNSIM_NEXT("open64", OpenCall);
    return next(path, flags, mode);
}

int openat(int dirFd, const char *path, int flags, mode_t mode) {
    TARNSIM_NEXT("openat", OpenAtCall);
    return next(dirFd, path, flags, mode);
}

int openat64(int dirFd, const char *path, int flags, mode_t mode) {
    TARNSIM_NEXT("openat64", OpenAtCall);
    return next(dirFd, path, flags, mode);
}

int close(int fd) {
    TARNSIM_NEXT("close", FdCall);
    return next(fd);
}

int ioctl(int fd, unsigned long request, void *argument) {
    TARNSIM_NEXT("ioctl", IoctlCall);
    return next(fd, request, argument);
}

ssize_t write(int fd, const void *data, std::size_t count) {
    TARNSIM_NEXT("write", WriteCall);
    return next(fd, data, count);
}

ssize_t pwrite(int fd, const void *data, std::size_t count, off_t offset) {
    TARNSIM_NEXT("pwrite", PwriteCall);
    return next(fd, data, count, offset);
}

ssize_t pwrite64(int fd, const void *data, std::size_t count, off_t offset) {
    TARNSIM_NEXT("pwrite64", PwriteCall);
    return next(fd, data, count, offset);
}

int dup(int fd) {
    TARNSIM_NEXT("dup", FdCall);
    return next(fd);
}

int dup2(int fd, int target) {
    TARNSIM_NEXT("dup2", Dup2Call);
    return next(fd, target);
}

int dup3(int fd, int target, int flags) {
    TARNSIM_NEXT("dup3", Dup3Call);
    return next(fd, target, flags);
}

// All six arguments are forwarded, whatever the syscall number needs.
long syscall(long number, long a1, long a2, long a3, long a4, long a5, long a6) {
    TARNSIM_NEXT("syscall", SyscallCall);
    return next(number, a1, a2, a3, a4, a5, a6);
}

} // namespace tarnsim::real
