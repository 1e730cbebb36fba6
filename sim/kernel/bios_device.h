/* The appliance's BIOS driver device as a regular file "/dev/tarn_bios": every device control
   request it receives is recorded in the file itself (the request number as 4 bytes, then the
   bytes the request carries), so that tests can read what the power controller was handed. */
#ifndef TARNSIM_BIOS_DEVICE_H
#define TARNSIM_BIOS_DEVICE_H

namespace tarnsim {

/* Whether the descriptor is the BIOS device file. */
bool bios_is_fd(int fd);
/* Records the request; 0, or -1 with errno set. */
int bios_ioctl(int fd, unsigned long request, const void *argument);

} // namespace tarnsim

#endif
