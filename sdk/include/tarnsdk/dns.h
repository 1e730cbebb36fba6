/* Name-server settings. The static name servers are the lines "nameserver\t<address>" of
 * "/etc/resolv.conf.static"; which list is in use is the key "dnsmode" ("static" or "dhcp") of
 * the appliance settings file "/etc/tarninfo.conf". */
#ifndef TARNSDK_DNS_H
#define TARNSDK_DNS_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_DNS_STATIC_CONF "/etc/resolv.conf.static"
#define TARN_DNS_MODE_KEY "dnsmode"
#define TARN_DNS_MODE_STATIC "static"

/* Replaces the static name-server list with the given servers (1 or more, each an IPv4 or
 * IPv6 address, else code 0x0D00 and nothing changes) and switches the name-server mode to
 * "static". The file is replaced in one step (temporary file beside it, synced, renamed).
 * 0 or -1. */
int TARNDnsStaticSet(const char *const *rgszServer, int nServer);

#ifdef __cplusplus
}
#endif

#endif
