/*
 * Opens the datagram socket that wireless-extension ioctls travel on, and sends one request naming
 * an interface.
 */
#include "radio_request.h"

#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace tarnwireless::wifi {

tarnsdk::UniqueFd RadioSocket() {
    return tarnsdk::UniqueFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

bool RadioRequest(int sock, unsigned long request, const std::string &interface,
                  struct iwreq &wrq) {
    // A name of IFNAMSIZ characters or more would leave ifr_name without its terminating zero.
    if (interface.empty() || interface.size() >= IFNAMSIZ) {
        return false;
    }
    std::memset(wrq.ifr_name, 0, sizeof wrq.ifr_name);
    std::memcpy(wrq.ifr_name, interface.c_str(), interface.size());
    return ioctl(sock, request, &wrq) == 0;
}

} // namespace tarnwireless::wifi
