/* The supplicant configuration that joins one saved network. */
#ifndef TARNWIRELESS_WIFI_SUPPLICANT_TEXT_H
#define TARNWIRELESS_WIFI_SUPPLICANT_TEXT_H

#include "tarnwireless/wifi_net.h"

#include <optional>
#include <string>

namespace tarnwireless::wifi {

/* The whole file; empty when the network cannot be described (unknown authentication type, or
 * a name, user or key the file cannot carry), with the reason logged where it has a message. */
std::optional<std::string> SupplicantConfText(const TARN_WIRELESS_CONF &conf);

} // namespace tarnwireless::wifi

#endif
