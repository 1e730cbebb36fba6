/* The static name-server list on a given file. */
#ifndef TARNSDK_DNS_STATIC_H
#define TARNSDK_DNS_STATIC_H

namespace tarnsdk {

/* Checks every server, then replaces the file with one "nameserver\t<address>" line each.
 * 0, or -1 (code 0x0D00 for a server that is no IPv4 or IPv6 address; the file unchanged). */
int dns_write_static_at(const char *szFile, const char *const *rgszServer, int nServer);

} // namespace tarnsdk

#endif
