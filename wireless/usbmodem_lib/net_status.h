/* Names of the net status numbers, as state files and the bus service write them. */
#ifndef TARNWIRELESS_NET_STATUS_H
#define TARNWIRELESS_NET_STATUS_H

#include <string>

namespace tarnwireless::usbmodem_lib {

/* "connected", "connecting", "disconnected", "connection_lost"; empty for any other number. */
std::string NetStatusText(int status);

} // namespace tarnwireless::usbmodem_lib

#endif
