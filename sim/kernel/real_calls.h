/* The C library's own entry points behind the ones this library replaces, found with
   dlsym(RTLD_NEXT) on first use (in a sanitized program that is the sanitizer's interceptor,
   which then reaches the C library). */
#ifndef TARNSIM_REAL_CALLS_H
#define TARNSIM_REAL_CALLS_H

#include <cstddef>
#include <sys/types.h>

namespace tarnsim::real {

int open(const char *path, int flags, mode_t mode);
int open64(const char *path, int flags, mode_t mode);
int openat(int dirFd, const char *path, int flags, mode_t mode);
int openat64(int dirFd, const char *path, int flags, mode_t mode);
int close(int fd);
int ioctl(int fd, unsigned long request, void *argument);
ssize_t write(int fd, const void *data, std::size_t count);
ssize_t pwrite(int fd, const void *data, std::size_t count, off_t offset);
ssize_t pwrite64(int fd, const void *data, std::size_t count, off_t offset);
int dup(int fd);
int dup2(int fd, int target);
int dup3(int fd, int target, int flags);
long syscall(long number, long a1, long a2, long a3, long a4, long a5, long a6);

} // namespace tarnsim::real

#endif
