// TARNWirelessApConfigSecNameGet and TARNWirelessAPIsSupported: what the hot-plug side found.
#include "tarnwireless/wifi_ap.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnwireless/wifi_net.h"

#include <cstring>

// Copies PRODUCT from the wireless info file into szBuf. Gives 1 only when a non-empty value was
// read, and 0 on bad arguments, a missing file, or a missing or empty key.
extern "C" int TARNWirelessApConfigSecNameGet(char *szBuf, int cbBuf) {
    if (szBuf == nullptr || cbBuf <= 0) {
        TLIBC_LOG_ERR("Bad parameter.");
        return 0;
    }
    if (TLIBCFileExist(TARN_WIRELESS_INFO_FILE) != 1) {
        TLIBC_LOG_ERR("File[%s] does not exist.", TARN_WIRELESS_INFO_FILE);
        return 0;
    }
    return TLIBCFileGetKeyValue(TARN_WIRELESS_INFO_FILE, "PRODUCT", szBuf, cbBuf, 0) > 0 &&
                   szBuf[0] != '\0'
               ? 1
               : 0;
}

// 1 only when an adapter is found, the info file exists and AP_SUPPORT reads exactly "yes". The
// checks run in that order and stop at the first that fails, so no file is read without an
// adapter.
extern "C" int TARNWirelessAPIsSupported(void) {
    char value[16] = "";
    return TARNWirelessAdapterNum() > 0 && TLIBCFileExist(TARN_WIRELESS_INFO_FILE) == 1 &&
                   TLIBCFileGetKeyValue(TARN_WIRELESS_INFO_FILE, "AP_SUPPORT", value, sizeof value,
                                        0) > 0 &&
                   std::strcmp(value, "yes") == 0
               ? 1
               : 0;
}
