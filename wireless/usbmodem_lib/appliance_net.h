/* The appliance's network services the dial-up relies on: the default gateway in force, the
 * configured one, setting it, an interface's IPv4 address, and the dotted-address check. */
#ifndef TARNWIRELESS_APPLIANCE_NET_H
#define TARNWIRELESS_APPLIANCE_NET_H

#include <string>

namespace tarnwireless::appliance_net {

/* The gateway of the default route into a text buffer: 0, or -1 when there is none. */
int TARNNetDefaultGatewayGet(char *szGateway, int cbGateway);
/* The configured gateway (key "gateway" of "/etc/tarninfo.conf"): 0 or -1. */
int TARNNetDefaultGatewayGetConf(char *szGateway, int cbGateway);
/* Makes the address the default route's gateway, replacing any default route: 0 or -1. */
int TARNNetDefaultGatewaySet(const char *szGateway);
/* The IPv4 address of an interface: 1 with the address, 0 when the interface is not there,
 * -1 on error. */
int TARNNetIFGetInfo(const std::string &ifName, std::string &address);
/* True for a dotted IPv4 address. */
bool BlTLIBIsIpAddr(const char *szAddress);

} // namespace tarnwireless::appliance_net

#endif
