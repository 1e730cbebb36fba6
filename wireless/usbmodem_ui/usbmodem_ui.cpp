/*
 * Client-side calls that each open a D-Bus USBModemClient, check that the server is ready and
 * forward one request about a USB modem. Most int calls return 1 on success, 0 when the server is
 * not ready, and -1 or the client's nonzero result on failure. The text getters return an empty
 * string when a request fails. The list calls split the returned text on line feeds and append the
 * pieces to the caller's vector.
 */
#include "tarnwireless/usbmodem_ui.h"

#include "tarnsdk/error.h"
#include "tarnwireless/dbus_client.h"

namespace tarnwireless::usbmodem_ui {

using dbus::USBModemClient;

namespace {

/* Lines of a list text, each ended by a line feed (empty lines kept). */
void AppendLines(const std::string &text, std::vector<std::string> &out) {
    // Only lines ended by a line feed are taken, so text after the last line feed is dropped, e.g.
    // "a\n\nb" yields "a" and "".
    std::string::size_type start = 0;
    for (std::string::size_type end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
    }
}

// Returns 0 when the server is not ready and -1 when the call fails, leaving out untouched in both
// cases. On success it returns 1; out is appended to, not cleared first.
int ListCall(int (USBModemClient::*call)(std::string &), std::vector<std::string> &out,
             const char *failure) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    std::string text;
    if ((client.*call)(text) != 0) {
        TLIBC_LOG_ERR("%s", failure);
        return -1;
    }
    AppendLines(text, out);
    return 1;
}

} // namespace

int GetUSBModemList(std::vector<std::string> &ids) {
    return ListCall(&USBModemClient::GetUSBModemList, ids, "Failed to get usbmodem list");
}

int GetUSBModemIfList(std::vector<std::string> &ifs) {
    return ListCall(&USBModemClient::GetUSBModemIfList, ifs,
                    "Failed to get usbmodem interface list");
}

// A server that is not ready gives an empty string with no log. A failed call clears any partial
// text.
std::string GetUSBModem(const std::string &devid) {
    USBModemClient client;
    std::string text;
    if (client.IsServerReady() && client.GetUSBModem(devid, text) != 0) {
        TLIBC_LOG_ERR("Failed to get %s information", devid.c_str());
        text.clear();
    }
    return text;
}

std::string GetProfile(const std::string &devid) {
    USBModemClient client;
    std::string text;
    if (client.IsServerReady() && client.GetProfile(devid, text) != 0) {
        TLIBC_LOG_ERR("Failed to get %s profile", devid.c_str());
        text.clear();
    }
    return text;
}

int SetProfile(const std::string &devid, const std::string &profile) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    if (client.SetProfile(devid, profile) != 0) {
        TLIBC_LOG_ERR("Failed to set profile of device: %s", devid.c_str());
        return -1;
    }
    return 1;
}

// On failure the client's own nonzero result is passed back unchanged rather than mapped to -1.
int SetPIN(const std::string &devid, const std::string &oldpin, const std::string &newpin,
           bool protection) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    int result = client.SetPIN(devid, oldpin, newpin, protection);
    if (result != 0) {
        TLIBC_LOG_ERR("Failed to set SIM's PIN of device: %s", devid.c_str());
        return result;
    }
    return 1;
}

int UnlockPIN(const std::string &devid, const std::string &puk, const std::string &pin) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    int result = client.UnlockPIN(devid, puk, pin);
    if (result != 0) {
        TLIBC_LOG_ERR("Failed to unlock PIN of device: %s", devid.c_str());
        return result;
    }
    return 1;
}

int UnlockSIM(const std::string &devid, const std::string &pin) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    int result = client.UnlockSIM(devid, pin);
    if (result != 0) {
        TLIBC_LOG_ERR("Failed to unlock SIM of device: %s", devid.c_str());
        return result;
    }
    return 1;
}

int Connect(const std::string &devid) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    // Any nonzero client result becomes -1.
    return client.Connect(devid) == 0 ? 1 : -1;
}

int Disconnect(const std::string &devid) {
    USBModemClient client;
    if (!client.IsServerReady()) {
        return 0;
    }
    return client.Disconnect(devid) == 0 ? 1 : -1;
}

} // namespace tarnwireless::usbmodem_ui
