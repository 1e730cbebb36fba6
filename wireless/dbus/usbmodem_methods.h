/* The ten methods of the USB modem service, on the modem list of the service object. */
#ifndef TARNWIRELESS_USBMODEM_METHODS_H
#define TARNWIRELESS_USBMODEM_METHODS_H

#include <gio/gio.h>

#include <string>

#include "tarnwireless/usbmodem.h"

namespace tarnwireless::dbus {

struct MethodOutcome {
    bool failed = false;
    int code = 0;      /* error code of a failure */
    std::string error; /* error text of a failure */
    bool hasText = false;
    std::string text; /* the one string a successful method returns, when it returns one */
};

/* Runs one method with its parameters (a tuple of the method's in-signature). A null list or
 * missing arguments answer "Bad parameter". */
MethodOutcome RunUSBModemMethod(usbmodem_lib::USBModemList *list, const std::string &method,
                                GVariant *params);

} // namespace tarnwireless::dbus

#endif
