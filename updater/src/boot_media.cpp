// The methods for USB boot devices, UBIFS volumes and eMMC boot partitions are not part of this
// build: those models end the stage before anything is written, and say so.
#include "boot_media.h"

#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

UpdtBootMediaOutcome not_available(const char *szMethod) {
    TLIBC_LOG_ERR("the %s boot media method is not available in this build", szMethod);
    return {UpdtBootMediaNext::Final, UPDT_ERR_BOOT_MEDIA};
}

} // namespace

UpdtBootMediaOutcome UPDTBootMediaStage([[maybe_unused]] int repair) {
    if (gUsbBoot) {
        return not_available("USB boot");
    }
    if (gUbifsRoot) {
        return not_available("UBIFS");
    }
    if (gEmmcBoot) {
        return not_available("eMMC");
    }
    return UPDTFlashMethod();
}
