/* Wiring the access point into its bridge before the start script runs it. */
#ifndef TARNWIRELESS_WIFI_AP_PREPARE_H
#define TARNWIRELESS_WIFI_AP_PREPARE_H

#include <string>

namespace tarnwireless::wifi {

/* Writes the hostapd files, the state file, the bridge's interface file and DHCP service, and
 * the wireless interface's file. False on failure (logged) or when the access point is off;
 * the bridge's name is stored once known. */
bool PrepareAccessPoint(const std::string &interface, std::string &bridge);

} // namespace tarnwireless::wifi

#endif
