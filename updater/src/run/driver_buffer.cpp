/*
 * Asks the kernel, through a raw system call, to reserve or release the flash driver buffer, and
 * logs any failure.
 */
#include "driver_buffer.h"

#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "run_settings.h"
#include "tarnsdk/error.h"
#include "update_message.h"

namespace {

constexpr long kSysFlashDriverBuffer = 405;

} // namespace

extern "C" int UPDTDriverBufferSet(int reserve) {
    if (syscall(kSysFlashDriverBuffer, reserve) == 0) {
        return UPDT_OK;
    }
    int error = errno;
    TLIBC_LOG_ERR("fail to malloc mtd driver buffer, error = %d, %s", error, strerror(error));
    // ENOSYS means the kernel lacks the call, which counts as success. Any other error sets the
    // reboot message.
    if (error == ENOSYS) {
        return UPDT_OK;
    }
    UPDTSetExtraMessage(SZ_MSG_REBOOT_AND_UPGRADE);
    return UPDT_ERR_DRIVER_BUFFER;
}
