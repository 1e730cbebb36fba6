/*
 * Implements the appliance network helpers with Linux interfaces: the live default gateway read
 * from /proc/net/route, the configured one from a key file, default routes replaced through route
 * ioctls on a datagram socket, and an interface address read with SIOCGIFADDR. Text going into a
 * caller's buffer passes through copy_out, which fails unless the text fits with its terminator.
 */
#include "appliance_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace tarnwireless::appliance_net {

namespace {

bool copy_out(const std::string &text, char *buffer, int size) {
    if (buffer == nullptr || size <= 0 || text.size() >= static_cast<std::size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

struct sockaddr_in ipv4(in_addr_t address) {
    struct sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    return in;
}

} // namespace

bool BlTLIBIsIpAddr(const char *szAddress) {
    struct in_addr parsed {};
    return szAddress != nullptr && inet_pton(AF_INET, szAddress, &parsed) == 1;
}

int TARNNetDefaultGatewayGet(char *szGateway, int cbGateway) {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string ifName;
        std::string destination;
        std::string gateway;
        // Only destination 00000000 is a default route; the gateway column is the address in hex
        // as it is stored in memory, so on a little-endian host 0101A8C0 gives 192.168.1.1.
        if (!(fields >> ifName >> destination >> gateway) || destination != "00000000") {
            continue;
        }
        struct in_addr address {};
        address.s_addr = static_cast<in_addr_t>(std::strtoul(gateway.c_str(), nullptr, 16));
        char text[INET_ADDRSTRLEN] = {};
        if (address.s_addr == 0 || inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
            continue; // a default route without gateway (point-to-point link)
        }
        // The first default route with a gateway decides; a buffer that is too small gives -1
        // without looking further.
        return copy_out(text, szGateway, cbGateway) ? 0 : -1;
    }
    return -1;
}

int TARNNetDefaultGatewayGetConf(char *szGateway, int cbGateway) {
    char value[64] = {};
    if (TLIBCFileGetKeyValue("/etc/tarninfo.conf", "gateway", value, sizeof value, 0) <= 0 ||
        !BlTLIBIsIpAddr(value)) {
        return -1;
    }
    return copy_out(value, szGateway, cbGateway) ? 0 : -1;
}

int TARNNetDefaultGatewaySet(const char *szGateway) {
    struct in_addr gateway {};
    // The address is checked before any route is touched.
    if (szGateway == nullptr || inet_pton(AF_INET, szGateway, &gateway) != 1) {
        return -1;
    }
    tarnsdk::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) {
        return -1;
    }
    struct rtentry route {};
    struct sockaddr_in any = ipv4(INADDR_ANY);
    std::memcpy(&route.rt_dst, &any, sizeof any);
    // A zero destination and mask match default routes; the gateway and flags are set only after
    // the deletions, so each delete matches on those two alone.
    std::memcpy(&route.rt_genmask, &any, sizeof any);
    // Every default route goes, then the new one is added.
    while (ioctl(sock.get(), SIOCDELRT, &route) == 0) {
    }
    struct sockaddr_in via = ipv4(gateway.s_addr);
    std::memcpy(&route.rt_gateway, &via, sizeof via);
    route.rt_flags = RTF_UP | RTF_GATEWAY;
    return ioctl(sock.get(), SIOCADDRT, &route) == 0 ? 0 : -1;
}

int TARNNetIFGetInfo(const std::string &ifName, std::string &address) {
    // IFNAMSIZ counts the terminator, and the zeroed request supplies it.
    if (ifName.empty() || ifName.size() >= IFNAMSIZ) {
        return -1;
    }
    tarnsdk::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) {
        return -1;
    }
    struct ifreq request {};
    std::memcpy(request.ifr_name, ifName.c_str(), ifName.size());
    if (ioctl(sock.get(), SIOCGIFADDR, &request) != 0) {
        // No such interface, or one without an IPv4 address yet.
        return errno == ENODEV || errno == EADDRNOTAVAIL ? 0 : -1;
    }
    struct sockaddr_in in {};
    std::memcpy(&in, &request.ifr_addr, sizeof in);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) == nullptr) {
        return -1;
    }
    // address is written only when the result is 1.
    address = text;
    return 1;
}

} // namespace tarnwireless::appliance_net
