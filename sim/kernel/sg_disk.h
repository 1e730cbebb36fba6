/* Emulated ATA disks behind SG_IO: a regular file under /dev describes a drive and answers
   ATA PASS-THROUGH(16) commands like one. */
#ifndef TARNSIM_SG_DISK_H
#define TARNSIM_SG_DISK_H

namespace tarnsim {

/* True for SG_IO on an emulated disk: a regular file opened under /dev. */
bool sg_disk_handles(int fd, unsigned long request);
/* Answers one SG_IO request on an emulated disk; the ioctl's result. */
int sg_disk_ioctl(int fd, void *request);

} // namespace tarnsim

#endif
