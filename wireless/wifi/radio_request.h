/* Wireless-extension requests to the radio behind an interface. */
#ifndef TARNWIRELESS_WIFI_RADIO_REQUEST_H
#define TARNWIRELESS_WIFI_RADIO_REQUEST_H

#include "unique_fd.h"

#include <net/if.h>
#include <string>

// After <net/if.h>, which then keeps the interface flags to itself.
#include <linux/wireless.h>

namespace tarnwireless::wifi {

/* A datagram socket to carry the requests; empty on failure. */
tarnsdk::UniqueFd RadioSocket();
/* Sends one request about the interface, the request record cleared but for what the caller
 * set in it: true when the radio answered. */
bool RadioRequest(int sock, unsigned long request, const std::string &interface, struct iwreq &wrq);

} // namespace tarnwireless::wifi

#endif
