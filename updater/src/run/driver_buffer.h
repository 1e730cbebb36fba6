/* The flash driver's buffer, reserved from the kernel for the whole update. */
#ifndef UPDATER_DRIVER_BUFFER_H
#define UPDATER_DRIVER_BUFFER_H

extern "C" {
/* Reserves (1) or releases (0) the buffer through the appliance kernel's call 405. A kernel
 * without the call is accepted. 0, or the result code 23 after writing the user message. */
int UPDTDriverBufferSet(int reserve);
}

#endif
