/* The record of the joined network, "/var/tmp/.wireless_current_connection": five lines with
 * the name, protocol, authentication, encryption and access point address. */
#ifndef TARNWIRELESS_WIFI_CURRENT_CONNECTION_H
#define TARNWIRELESS_WIFI_CURRENT_CONNECTION_H

#include "tarnwireless/wifi_net.h"

#include <istream>
#include <string>

namespace tarnwireless::wifi {

std::string CurrentConnectionText(const TARN_WIRELESS_NETWORK &network);

/* Reads the five lines into the network's name (cut to 32 characters), protocol,
 * authentication, encryption and address: false unless all five are there. */
bool ParseCurrentConnection(std::istream &in, TARN_WIRELESS_NETWORK &network);

} // namespace tarnwireless::wifi

#endif
