/*
 * Maps the NET_STATUS_ numbers to their text; connecting and reconnecting share "connecting", so
 * the text cannot tell them apart.
 */
#include "net_status.h"

#include "tarnwireless/usbmodem.h"

namespace tarnwireless::usbmodem_lib {

std::string NetStatusText(int status) {
    switch (status) {
    case NET_STATUS_CONNECTED:
        return "connected";
    case NET_STATUS_CONNECTING:
    case NET_STATUS_RECONNECTING:
        return "connecting";
    case NET_STATUS_DISCONNECTED:
        return "disconnected";
    case NET_STATUS_LOST:
        return "connection_lost";
    default:
        return "";
    }
}

} // namespace tarnwireless::usbmodem_lib
