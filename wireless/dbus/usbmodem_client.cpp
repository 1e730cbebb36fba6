// The client of the USB modem service: one method call per operation.
#include <algorithm>

#include "tarnwireless/dbus_client.h"
#include "usbmodem_bus.h"

namespace tarnwireless::dbus {

USBModemClient::USBModemClient()
    : DBusClient(kUSBModemService, kUSBModemPath, kUSBModemInterface, G_BUS_TYPE_SESSION) {}

// Builds one call of method with string arguments and sends it with the default timeout. Only when
// out is given and the send returned 0 does it read one string reply into out. Any failure while
// building gives -1; otherwise the send or reply status is returned.
int USBModemClient::Call(const char *method, const std::vector<std::string> &args, bool wantReply,
                         std::string *out) {
    if (NewMessage(method) != 0) {
        return -1;
    }
    for (const std::string &arg : args) {
        if (Append(arg.c_str()) != 0) {
            return -1;
        }
    }
    int sent = SendMessage(wantReply, -1);
    if (sent != 0 || out == nullptr) {
        return sent;
    }
    return GetReply(*out);
}

int USBModemClient::Connect(const std::string &devid) {
    return Call("Connect", {devid}, false, nullptr);
}
int USBModemClient::Disconnect(const std::string &devid) {
    return Call("Disconnect", {devid}, false, nullptr);
}
int USBModemClient::SetProfile(const std::string &devid, const std::string &profile) {
    return Call("SetProfile", {devid, profile}, false, nullptr);
}
int USBModemClient::GetUSBModemList(std::string &out) {
    return Call("GetUSBModemList", {}, true, &out);
}
int USBModemClient::GetUSBModemIfList(std::string &out) {
    return Call("GetUSBModemIfList", {}, true, &out);
}
int USBModemClient::GetUSBModem(const std::string &devid, std::string &out) {
    return Call("GetUSBModem", {devid}, true, &out);
}
int USBModemClient::GetProfile(const std::string &devid, std::string &out) {
    return Call("GetProfile", {devid}, true, &out);
}
int USBModemClient::UnlockSIM(const std::string &devid, const std::string &pin) {
    // Asks for a reply but passes no out, so only the status of SendMessage comes back and no
    // value is read.
    return Call("UnlockSIM", {devid, pin}, true, nullptr);
}
int USBModemClient::UnlockPIN(const std::string &devid, const std::string &puk,
                              const std::string &pin) {
    return Call("UnlockPIN", {devid, puk, pin}, true, nullptr);
}
// Built by hand because the last argument is a bool, which the string list of Call cannot carry.
int USBModemClient::SetPIN(const std::string &devid, const std::string &oldpin,
                           const std::string &newpin, bool protection) {
    if (NewMessage("SetPIN") != 0 || Append(devid.c_str()) != 0 || Append(oldpin.c_str()) != 0 ||
        Append(newpin.c_str()) != 0 || Append(protection) != 0) {
        return -1;
    }
    return SendMessage(true, -1);
}

// Opens a separate session-bus client to the bus daemon and asks it for ListNames. The service
// counts as ready only if its well-known name is listed, and any failed step answers false.
bool USBModemClient::IsServerReady() const {
    DBusClient daemon(kBusDaemonName, kBusDaemonPath, kBusDaemonInterface, G_BUS_TYPE_SESSION);
    std::vector<std::string> names;
    if (daemon.NewMessage("ListNames") != 0 || daemon.SendMessage(true, -1) != 0 ||
        daemon.GetReply(names) != 0) {
        return false;
    }
    return std::find(names.begin(), names.end(), kUSBModemService) != names.end();
}

} // namespace tarnwireless::dbus
