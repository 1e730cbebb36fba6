/* The hostapd configuration texts of the access point's main and guest networks. */
#ifndef TARNWIRELESS_WIFI_HOSTAPD_TEXT_H
#define TARNWIRELESS_WIFI_HOSTAPD_TEXT_H

#include "tarnwireless/wifi_ap.h"

#include <optional>
#include <string>

namespace tarnwireless::wifi {

/* The main network's file for the interface; empty when a text value (SSID, passphrase, key,
 * server address, shared secret) holds a line break and so cannot stand on one line. */
std::optional<std::string> HostapdMainText(const std::string &interface,
                                           const TARN_HOSTAP_CONF &conf);
/* The guest network's file; empty on a line break as above. */
std::optional<std::string> HostapdGuestText(const TARN_HOSTAP_CONF &conf);

} // namespace tarnwireless::wifi

#endif
