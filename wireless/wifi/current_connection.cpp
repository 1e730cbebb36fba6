/*
 * Writes and reads the joined-network record as five newline-ended lines; CurrentConnectionText
 * produces exactly the layout ParseCurrentConnection consumes.
 */
#include "current_connection.h"

#include "fixed_text.h"

#include <cstdio>

namespace tarnwireless::wifi {

std::string CurrentConnectionText(const TARN_WIRELESS_NETWORK &network) {
    // This holds 17 characters of address text plus the terminator.
    char bssid[18];
    TARNWirelessBssidStringGet(network.bssid, bssid, sizeof bssid);
    return FieldText(network.szEssid) + "\n" + std::to_string(network.protocol) + "\n" +
           std::to_string(network.auth) + "\n" + std::to_string(network.encrypt) + "\n" + bssid +
           "\n";
}

bool ParseCurrentConnection(std::istream &in, TARN_WIRELESS_NETWORK &network) {
    std::string essid;
    std::string bssid;
    int protocol = 0;
    int auth = 0;
    int encrypt = 0;
    // The three numbers are read with >>, which skips whitespace, so they may also share a line.
    // ignore then drops the newline after the encryption value so the address line comes next.
    if (!std::getline(in, essid) || !(in >> protocol >> auth >> encrypt) || !in.ignore(1, '\n') ||
        !std::getline(in, bssid)) {
        return false;
    }
    std::snprintf(network.szEssid, sizeof network.szEssid, "%.32s", essid.c_str());
    network.protocol = protocol;
    network.auth = auth;
    network.encrypt = encrypt;
    // A failed address parse leaves the network's BSSID unchanged and still returns true.
    TARNWirelessBssidParse(bssid.c_str(), network.bssid);
    return true;
}

} // namespace tarnwireless::wifi
