/* Regular files named /dev/mtdN acting as MTD character devices: which descriptors are such
   devices, and what the appliance kernel does for their requests and writes. */
#ifndef TARNSIM_MTD_DEVICE_H
#define TARNSIM_MTD_DEVICE_H

#include <cstddef>
#include <sys/types.h>

namespace tarnsim {

/* Request numbers of the appliance's MTD driver besides the standard ones. */
inline constexpr unsigned long kMtdModifyPartitionSize = 0x40084D16;
inline constexpr unsigned long kMtdModifyFisEntry = 0x401C4D17;

/* Before an open: N when the path names /dev/mtdN literally, else -1. */
int mtd_index_of_open_path(const char *path);
/* Whether an injected open failure fires for the device. */
bool mtd_open_fails(int index);
/* Flags a device open gets: a character device is never created or truncated. */
int mtd_open_flags(int index, int flags);

/* After a successful open: remembers the descriptor when it resolves to a regular /dev/mtdN. */
void mtd_track(int fd);
void mtd_forget(int fd);
void mtd_copy(int fd, int target);
/* N of the device behind the descriptor, or -1. */
int mtd_index_of_fd(int fd);

/* Emulated request; sets errno and answers -1 on failure. */
int mtd_ioctl(int fd, int index, unsigned long request, void *argument);

/* write/pwrite on a device: ENOSPC at its end, short writes across it, EROFS while locked,
   stored bytes = old AND new (NOR programming), injected corruption. offset -1 writes at the
   file position and moves it. */
ssize_t mtd_write(int fd, int index, const void *data, std::size_t count, off_t offset);

} // namespace tarnsim

#endif
