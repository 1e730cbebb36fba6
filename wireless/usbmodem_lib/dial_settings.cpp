/*
 * Takes the dial credential from the main settings file, then the defaults file, using the first
 * value found there that IsSafeDialValue accepts; otherwise it returns "guest".
 */
#include "dial_settings.h"

#include "input_rules.h"
#include "tarnsdk/file.h"

namespace tarnwireless::usbmodem_lib {

std::string PlaceholderCredential() {
    for (const char *settings : {"/etc/tarninfo.conf", "/etc.defaults/tarninfo.conf"}) {
        char value[256] = {};
        if (TLIBCFileGetKeyValue(settings, "usbmodem_dial_credential", value, sizeof value, 0) >
                0 &&
            IsSafeDialValue(value)) {
            return value;
        }
    }
    return "guest";
}

} // namespace tarnwireless::usbmodem_lib
