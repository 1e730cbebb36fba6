// TARNWirelessCurInfoGet and TARNWirelessConnStatusGet: the radio's live state.
#include "tarnwireless/wifi_net.h"

#include "interface_state.h"
#include "radio_request.h"

#include "tarnsdk/error.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Callers supply 36-byte buffers, and every request zeroes that much before dispatching.
constexpr std::size_t kInfoSize = 36;
// This allows a 32-byte ESSID plus a terminator.
constexpr std::size_t kEssidBuffer = 33;

// memcpy writes the int without needing pOut to be aligned.
void PutInt(void *pOut, int value) {
    std::memcpy(pOut, &value, sizeof value);
}

bool RequestEssid(int sock, const std::string &interface, void *pOut) {
    struct iwreq wrq {};
    wrq.u.essid.pointer = pOut;
    wrq.u.essid.length = kEssidBuffer;
    if (!tarnwireless::wifi::RadioRequest(sock, SIOCGIWESSID, interface, wrq)) {
        TLIBC_LOG_ERR("Failed to request essid.");
        return false;
    }
    // The driver's length is clamped to 32, so the terminator always lands inside the buffer.
    static_cast<char *>(pOut)[std::min<std::size_t>(wrq.u.essid.length, kEssidBuffer - 1)] = '\0';
    return true;
}

bool RequestProtocol(int sock, const std::string &interface, void *pOut) {
    struct iwreq wrq {};
    if (!tarnwireless::wifi::RadioRequest(sock, SIOCGIWNAME, interface, wrq)) {
        TLIBC_LOG_ERR("Failed to request protocol.");
        return false;
    }
    // The driver's name field may fill its array without a terminator.
    const std::string name(wrq.u.name, strnlen(wrq.u.name, sizeof wrq.u.name));
    if (name.find("IEEE 802.11") != std::string::npos) {
        // For example, "IEEE 802.11bgn" passes "bgn" to the parser. Without that text, the output
        // stays zero and the call still succeeds.
        PutInt(pOut, TARNWirelessProtocolParse(name.substr(11).c_str()));
    }
    return true;
}

bool RequestAuth(int sock, const std::string &interface, void *pOut) {
    // In any mode other than 1 the output stays zero, and the call counts as a success.
    if (TARNWirelessOpmodeGet() != 1) {
        return true;
    }
    char key[64];
    struct iwreq wrq {};
    wrq.u.encoding.pointer = key;
    wrq.u.encoding.length = sizeof key;
    if (!tarnwireless::wifi::RadioRequest(sock, SIOCGIWENCODE, interface, wrq)) {
        TLIBC_LOG_ERR("Failed to request auth.");
        return false;
    }
    // Encoding that is enabled with a non-zero key length gives 2; anything else gives 1.
    const bool keyed = (wrq.u.encoding.flags & IW_ENCODE_DISABLED) == 0 && wrq.u.encoding.length;
    PutInt(pOut, keyed ? 2 : 1);
    return true;
}

// The checks run in order: any adapter, then the interface up, then the mode.
int ConnectionStatus(int sock, const std::string &interface) {
    if (TARNWirelessAdapterNum() <= 0) {
        return TARN_WIRELESS_NO_ADAPTER;
    }
    if (!tarnwireless::wifi::InterfaceIsUp(interface)) {
        return TARN_WIRELESS_IF_DOWN;
    }
    switch (TARNWirelessOpmodeGet()) {
    case 0:
    case 2: {
        struct iwreq wrq {};
        if (!tarnwireless::wifi::RadioRequest(sock, SIOCGIWAP, interface, wrq)) {
            return TARN_WIRELESS_NOT_ASSOCIATED;
        }
        const auto *address = reinterpret_cast<const unsigned char *>(wrq.u.ap_addr.sa_data);
        // An all-zero access point address gives 4; any non-zero byte gives 5.
        return std::any_of(address, address + 6, [](unsigned char byte) { return byte != 0; }) ? 5
                                                                                               : 4;
    }
    case 1:
        return TARN_WIRELESS_ADHOC;
    case 3:
    case 6:
        return TARN_WIRELESS_MASTER;
    default:
        return TARN_WIRELESS_OTHER_MODE;
    }
}

} // namespace

extern "C" int TARNWirelessCurInfoGet(int type, void *pOut) {
    if (pOut == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    // Fields a request does not fill stay zero, even when it fails or the type is unsupported.
    std::memset(pOut, 0, kInfoSize);
    const std::string interface = TARNWirelessInterfaceGet();
    // The socket is opened for every type, including 3, which does not use it.
    const tarnsdk::UniqueFd sock = tarnwireless::wifi::RadioSocket();
    switch (type) {
    case 0:
        return RequestEssid(sock.get(), interface, pOut) ? 0 : -1;
    case 1:
        return RequestProtocol(sock.get(), interface, pOut) ? 0 : -1;
    case 2:
        return RequestAuth(sock.get(), interface, pOut) ? 0 : -1;
    case 3:
        PutInt(pOut, TARNWirelessOpmodeGet());
        return 0;
    case 4:
        PutInt(pOut, ConnectionStatus(sock.get(), interface));
        return 0;
    default:
        TLIBC_LOG_ERR("This request is not supported.");
        return -1;
    }
}

extern "C" int TARNWirelessConnStatusGet(void) {
    int status = 0;
    char info[kInfoSize];
    // When the query fails, the status stays 0.
    if (TARNWirelessCurInfoGet(4, info) == 0) {
        std::memcpy(&status, info, sizeof status);
    }
    return status;
}
