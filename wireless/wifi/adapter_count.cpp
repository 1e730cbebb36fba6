// TARNWirelessAdapterNum, TARNWirelessInterfaceGet_core and TARNWirelessIsSupported_core.
#include "tarnwireless/wifi_net.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"

#include <cerrno>
#include <glob.h>

// Counts the wlan* entries under /sys/class/net that glob matches as directories. No match gives
// 0; a glob failure is logged and gives -1, so callers test "<= 0" for "no adapter".
extern "C" int TARNWirelessAdapterNum(void) {
    glob_t found{};
    const int result = glob("/sys/class/net/wlan*", GLOB_ONLYDIR | GLOB_NOSORT, nullptr, &found);
    int count = 0;
    switch (result) {
    case 0:
        count = static_cast<int>(found.gl_pathc);
        break;
    case GLOB_NOMATCH:
        break;
    case GLOB_NOSPACE:
        TLIBC_LOG_ERR("Failed to allocate memory to hold the result");
        count = -1;
        break;
    default:
        TLIBC_LOG_ERR("There was an error opening a directory");
        count = -1;
        break;
    }
    // Runs on every outcome, no match and errors included, so whatever glob allocated is released
    // before returning.
    globfree(&found);
    return count;
}

// A fixed name: it is not derived from the adapter count above.
extern "C" const char *TARNWirelessInterfaceGet_core(void) {
    return "wlan0";
}

// 1 only when the check returns exactly 1 for support_wireless=yes; any other result, errors
// included, gives 0.
extern "C" int TARNWirelessIsSupported_core(void) {
    return TLIBCFileCheckKeyValue("/etc.defaults/tarninfo.conf", "support_wireless", "yes", 0) == 1
               ? 1
               : 0;
}
