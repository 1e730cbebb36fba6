/* The network settings the client side applies and reads back: the interface file and live
 * address of the wireless interface, its DHCP client, and the other interfaces' links. */
#ifndef TARNWIRELESS_WIFI_CLIENT_NETWORK_H
#define TARNWIRELESS_WIFI_CLIENT_NETWORK_H

#include "tarnsdk/net.h"

#include <optional>
#include <string>

namespace tarnwireless::wifi {

/* The DHCP client's files of an interface: "/etc/dhcpc/dhcpcd-IF" + suffix. */
std::string DhcpClientPath(const std::string &interface, const char *suffix);

/* True when the interface file says the interface takes its address by DHCP. */
bool IsDhcpInterface(const std::string &interface);

/* Runs the DHCP client on the interface until it holds a lease, and fills the record's address
 * and mask from the lease: false when no lease came. */
bool DhcpProbe(TARN_NET_IF_CONF &conf);

/* Writes the interface file of the record's interface and, for a static address, puts the
 * address and mask on the interface: false on failure. */
bool ApplyInterfaceConf(const TARN_NET_IF_CONF &conf);

/* Whether an interface other than the given one (and the loopback) has its link up; empty
 * when the interfaces cannot be listed. */
std::optional<bool> OtherInterfaceConnected(const std::string &interface);

/* Has the media service pick up the new network: false when its script fails. */
bool RestartMediaService();

} // namespace tarnwireless::wifi

#endif
