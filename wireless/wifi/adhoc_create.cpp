// TARNWirelessAdhocCreate: creates an ad hoc network from a saved one.
#include "tarnwireless/wifi_net.h"

#include "fixed_text.h"
#include "interface_state.h"

#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

#include <string>

namespace {

using tarnwireless::wifi::FieldText;

constexpr const char *kIwconfig = "/sbin/iwconfig";

bool RunIwconfig(const char *const argv[]) {
    if (TLIBCExecv(kIwconfig, argv, 1) < 0) {
        TLIBC_LOG_ERR("Failed to execute '%s'", kIwconfig);
        return false;
    }
    return true;
}

/* The key argument of iwconfig: text keys of 5 or 13 characters carry the "s:" prefix, hex keys
 * of 10 or 26 digits stand as they are. Empty for any other key. */
std::string WepKeyArgument(const std::string &key) {
    if (key.size() == 5 || key.size() == 13) {
        return "s:" + key;
    }
    if (key.size() == 10 || key.size() == 26) {
        return key;
    }
    return "";
}

} // namespace

extern "C" int TARNWirelessAdhocCreate(const TARN_WIRELESS_CONF *pConf) {
    if (pConf == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return -1;
    }
    if (TARNWirelessAdapterNum() <= 0) {
        TLIBC_LOG_ERR("There is no wireless USB adapter plugged");
        return -1;
    }
    const std::string interface = TARNWirelessInterfaceGet();
    const TARN_WIRELESS_NETWORK &network = pConf->network;
    if (network.opmode != 1) {
        TLIBC_LOG_ERR("Interface %s is not Adhoc mode.", interface.c_str());
        return -1;
    }
    if (network.encrypt != 1 && network.encrypt != 2) {
        TLIBC_LOG_ERR("Adhoc mode does not support encryption [%s].",
                      TARNWirelessEncryptStringGet(network.encrypt, 0));
        return -1;
    }
    // The key is checked before the radio is touched: a bad one leaves the network as it was.
    const std::string key = network.encrypt == 2 ? WepKeyArgument(FieldText(pConf->szKey)) : "off";
    if (key.empty()) {
        TLIBC_LOG_ERR("The key is not standard WEP format.");
        return -1;
    }
    if (!tarnwireless::wifi::InterfaceDown(interface)) {
        TLIBC_LOG_ERR("Failed to deactivate network interface [%s].", interface.c_str());
        return -1;
    }
    if (TARNWirelessOpmodeSet(1) != 0) {
        TLIBC_LOG_ERR("Failed to set Ad-Hoc mode of %s.", interface.c_str());
        return -1;
    }
    const std::string essid = FieldText(network.szEssid);
    const char *const essidArgs[] = {"iwconfig", interface.c_str(), "essid", essid.c_str(),
                                     nullptr};
    const char *const offArgs[] = {"iwconfig", interface.c_str(), "key", "off", nullptr};
    const char *const wepArgs[] = {"iwconfig", interface.c_str(), "key",
                                   "open",     key.c_str(),       nullptr};
    if (!RunIwconfig(essidArgs) || !RunIwconfig(network.encrypt == 2 ? wepArgs : offArgs)) {
        return -1;
    }
    if (!tarnwireless::wifi::InterfaceUp(interface)) {
        TLIBC_LOG_ERR("Failed to activate network interface %s", interface.c_str());
        return -1;
    }
    return 0;
}
