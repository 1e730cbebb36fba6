/* Joining a saved network: through the supplicant, or as an ad hoc network. */
#ifndef TARNWIRELESS_WIFI_SUPPLICANT_JOIN_H
#define TARNWIRELESS_WIFI_SUPPLICANT_JOIN_H

#include "tarnwireless/wifi_net.h"

#include <string>

namespace tarnwireless::wifi {

/* 0 once joined (the network recorded as the current connection), -1 with the reason logged. */
int JoinNetwork(const std::string &interface, const TARN_WIRELESS_CONF &conf);

/* Runs the fixed command that ends a running supplicant: false when it cannot be run. */
bool TerminateSupplicant();

} // namespace tarnwireless::wifi

#endif
