// wifictl: the Wi-Fi adapter for people.
//   wifictl scan | saved | ap-on | ap-off
// Exit status: 0 done, 1 failed (details in the system log), 2 usage.
#include "tarnwireless/wifi_ap.h"
#include "tarnwireless/wifi_net.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
    std::fputs("usage: wifictl scan | saved | ap-on | ap-off\n", stderr);
    return kUsage;
}

int Scan() {
    TARN_WIRELESS_LINKS head;
    if (TARNWirelessNetworkScan(0, &head) != 0) {
        std::fputs("wifictl: scan failed\n", stderr);
        return kFailed;
    }
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        TARN_WIRELESS_LINKS *next = links->next;
        auto *network = reinterpret_cast<TARN_WIRELESS_NETWORK *>(
            reinterpret_cast<char *>(links) - offsetof(TARN_WIRELESS_NETWORK, links));
        char bssid[18];
        std::printf("%-32s %s ch %3d q %3d %-9s %s/%s\n", network->szEssid,
                    TARNWirelessBssidStringGet(network->bssid, bssid, sizeof bssid),
                    network->channel, network->quality,
                    TARNWirelessProtocolStringGet(network->protocol),
                    TARNWirelessAuthStringGet(network->auth),
                    TARNWirelessEncryptStringGet(network->encrypt, 0));
        std::free(network);
        links = next;
    }
    return 0;
}

int Saved() {
    TARN_WIRELESS_LINKS head;
    if (TARNWirelessConfEnumByAtime(&head) != 0) {
        std::fputs("wifictl: saved networks cannot be read\n", stderr);
        return kFailed;
    }
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        TARN_WIRELESS_LINKS *next = links->next;
        auto *conf = reinterpret_cast<TARN_WIRELESS_CONF *>(reinterpret_cast<char *>(links) -
                                                            offsetof(TARN_WIRELESS_CONF, links));
        char bssid[18];
        std::printf("%-32s %s %s %s\n", conf->network.szEssid,
                    TARNWirelessBssidStringGet(conf->network.bssid, bssid, sizeof bssid),
                    TARNWirelessAuthStringGet(conf->network.auth),
                    conf->szAddress[0] != '\0' ? conf->szAddress : "-");
        std::free(conf);
        links = next;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "scan") {
        return Scan();
    }
    if (command == "saved") {
        return Saved();
    }
    if (command == "ap-on") {
        return TARNWirelessAPEnable() == 1 ? 0 : kFailed;
    }
    if (command == "ap-off") {
        return TARNWirelessAPDisable() == 1 ? 0 : kFailed;
    }
    return Usage();
}
