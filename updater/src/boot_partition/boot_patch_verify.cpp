/*
 * Verifies the files on the mounted boot partition against its checksum list, with no trailer
 * required.
 */
#include <syslog.h>

#include "boot_lock.h"
#include "boot_patch.h"
#include "checksum_list.h"

extern "C" int TARNBootVerifyPatch(void) {
    if (TARNChecksumDirVerify(SZD_BOOT_MOUNT_POINT) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to copy checksum file.", "TARNBootVerifyPatch", __LINE__);
        // The verifier's detailed error code is collapsed to -1 here; the verifier has already set
        // it as the error.
        return -1;
    }
    return 0;
}
