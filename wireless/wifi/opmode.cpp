// TARNWirelessOpmodeGet and TARNWirelessOpmodeSet: the radio's operation mode.
#include "tarnwireless/wifi_net.h"

#include "radio_request.h"

#include "tarnsdk/error.h"

#include <string>

namespace {

// Returned whenever the mode cannot be read. It is also the ceiling for any mode the radio
// reports, so a larger value collapses to it.
constexpr int kUnknownMode = 7;

} // namespace

// Reads the mode with a wireless-extension get request on the configured interface. No adapter, no
// socket or a failed request all yield kUnknownMode rather than an error code.
extern "C" int TARNWirelessOpmodeGet(void) {
    if (TARNWirelessAdapterNum() <= 0) {
        return kUnknownMode;
    }
    const tarnsdk::UniqueFd sock = tarnwireless::wifi::RadioSocket();
    if (!sock) {
        TLIBC_LOG_ERR("Cannot get socket.");
        return kUnknownMode;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    struct iwreq wrq {};
    if (!tarnwireless::wifi::RadioRequest(sock.get(), SIOCGIWMODE, interface, wrq)) {
        TLIBC_LOG_ERR("Failed to get information from ioctl with ifname[%s].", interface.c_str());
        return kUnknownMode;
    }
    // The kernel's value is unsigned, so the comparison is made in __u32: a reported 9 returns 7,
    // and a reported 3 returns 3.
    return wrq.u.mode > static_cast<__u32>(kUnknownMode) ? kUnknownMode
                                                         : static_cast<int>(wrq.u.mode);
}

// Only modes 1 and 2 are accepted. Every failure returns -1, and 0 is returned once the set
// request succeeds.
extern "C" int TARNWirelessOpmodeSet(int opmode) {
    if (opmode != 1 && opmode != 2) {
        TLIBC_LOG_ERR("Opmode(%s) isn't supported", TARNWirelessOpmodeStringGet(opmode));
        return -1;
    }
    if (TARNWirelessAdapterNum() <= 0) {
        TLIBC_LOG_ERR("There is no wireless USB adapter plugged");
        return -1;
    }
    const tarnsdk::UniqueFd sock = tarnwireless::wifi::RadioSocket();
    if (!sock) {
        TLIBC_LOG_ERR("Cannot get socket.");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    struct iwreq wrq {};
    wrq.u.mode = static_cast<__u32>(opmode);
    if (!tarnwireless::wifi::RadioRequest(sock.get(), SIOCSIWMODE, interface, wrq)) {
        TLIBC_LOG_ERR("Failed to set opmode[%s] of %s.", TARNWirelessOpmodeStringGet(opmode),
                      interface.c_str());
        return -1;
    }
    return 0;
}
