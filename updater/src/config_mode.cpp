// Configuration mode: the settings migration run by the boot scripts at each boot event.
#include "modes.h"
#include "tarnsdk/error.h"

int UPDTRunConfigMode(const UpdtOptions &options) {
    // The migration steps are not part of this build: refuse rather than report a migration
    // that did not happen.
    TLIBC_LOG_ERR("configuration mode is not available in this build (event %s)",
                  options.szEvent);
    return 255;
}
