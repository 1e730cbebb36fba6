// The boot-media methods by model: the first method whose model flag is set runs; a model with
// none of the flags has raw flash only.
#include "boot_media.h"

#include "run_settings.h"

namespace {

struct BootMediaMethod {
    const int *pModelFlag; /* null: every model */
    UpdtBootMediaOutcome (*run)(int repair);
};

UpdtBootMediaOutcome flash_method(int) {
    return UPDTFlashMethod();
}

const BootMediaMethod kMethods[] = {
    {&gUsbBoot, UPDTUsbBootMethod},
    {&gUbifsRoot, UPDTUbifsMethod},
    {&gEmmcBoot, UPDTEmmcMethod},
    {nullptr, flash_method},
};

} // namespace

UpdtBootMediaOutcome UPDTBootMediaStage(int repair) {
    for (const BootMediaMethod &method : kMethods) {
        if (method.pModelFlag == nullptr || *method.pModelFlag) {
            return method.run(repair);
        }
    }
    return flash_method(repair);
}
