/* The appliance kernel's call 405 (reserve 1 / release 0 of the flash driver buffer). */
#ifndef TARNSIM_CALL405_H
#define TARNSIM_CALL405_H

namespace tarnsim {

inline constexpr long kFlashDriverBufferCall = 405;

/* Logs the call and answers as the root's answer file says ("ok", "enosys" or an errno
   number); without that file like a kernel that lacks the call (ENOSYS). A release answer
   file, when present, answers the release calls. */
long flash_driver_buffer_call(long reserve);

} // namespace tarnsim

#endif
