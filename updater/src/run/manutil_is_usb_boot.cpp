/*
 * Reads the first line of a kernel flag file and reports a non-zero number as USB boot. Every
 * failure counts as not booting from USB.
 */
#include "manutil_is_usb_boot.h"

#include <cstdio>
#include <memory>
#include <syslog.h>

#include "tarnsdk/error.h"

extern "C" int TARNIsUsbBoot(void) {
    // The "e" mode sets close-on-exec, and the unique_ptr closes the file on every return.
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(SZF_SYS_HAS_DYN_MODULE, "re"), &fclose);
    if (!file) {
        syslog(LOG_ERR, "%s(%d): failed to open %s", __func__, __LINE__, SZF_SYS_HAS_DYN_MODULE);
        return 0;
    }
    char line[32];
    if (fgets(line, sizeof(line), file.get()) == nullptr) {
        TLIBC_LOG_ERR("fgets failed for SZF_SYS_HAS_DYN_MODULE");
        return 0;
    }
    int value = 0;
    if (sscanf(line, "%d", &value) != 1) {
        return 0;
    }
    return value != 0 ? 1 : 0;
}
