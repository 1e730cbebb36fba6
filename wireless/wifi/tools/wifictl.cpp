// wifictl: the Wi-Fi adapter for people.
//   wifictl scan                  networks in range
//   wifictl saved                 saved networks, newest first
//   wifictl join ESSID [KEY]      saves the network in range of that name (address by DHCP),
//                                 joins it, and routes through its gateway
//   wifictl autojoin              joins the newest saved network in range
//   wifictl status                what the adapter is joined to
//   wifictl disconnect            leaves the network
//   wifictl mode ap|client        hands the adapter to access point or client use
//   wifictl ap-on | ap-off        turns the access point on or off from its settings
// Exit status: 0 done, 1 failed (details in the system log), 2 usage.
#include "tarnwireless/wifi_ap.h"
#include "tarnwireless/wifi_list.h"
#include "tarnwireless/wifi_net.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// These are the exit statuses from the header; success returns a plain 0.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
    std::fputs("usage: wifictl scan | saved | join ESSID [KEY] | autojoin | status | disconnect |\n"
               "               mode ap|client | ap-on | ap-off\n",
               stderr);
    return kUsage;
}

// Prints only a short reason; the details go to the system log.
int Failed(const char *what) {
    std::fprintf(stderr, "wifictl: %s failed\n", what);
    return kFailed;
}

int Scan() {
    TARN_WIRELESS_LINKS head;
    // This passes 0 as the first argument, where the end-to-end test passes 1.
    if (TARNWirelessNetworkScan(0, &head) != 0) {
        std::fputs("wifictl: scan failed\n", stderr);
        return kFailed;
    }
    // Each record is printed and then freed. next is read first because the link sits inside the
    // record being freed.
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        TARN_WIRELESS_LINKS *next = links->next;
        auto *network = tarnwireless::wifi::RecordOf<TARN_WIRELESS_NETWORK>(links);
        // 18 bytes hold a colon-separated BSSID of 17 characters plus its terminator.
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
    // Per the usage text, this enumeration lists saved networks newest first; the records are
    // freed the same way as in Scan.
    if (TARNWirelessConfEnumByAtime(&head) != 0) {
        std::fputs("wifictl: saved networks cannot be read\n", stderr);
        return kFailed;
    }
    for (TARN_WIRELESS_LINKS *links = head.next; links != &head;) {
        TARN_WIRELESS_LINKS *next = links->next;
        auto *conf = tarnwireless::wifi::RecordOf<TARN_WIRELESS_CONF>(links);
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

int Join(const char *essid, const char *key) {
    // Rejects an ESSID over 32 bytes or a key over 256 bytes before any lookup or copy.
    if (std::strlen(essid) > 32 || std::strlen(key) > 256) {
        return Failed("join (name or key too long)");
    }
    TARN_WIRELESS_CONF conf{};
    // A return of 1 means the network is in range. conf.network is then filled from the scan, so
    // the BSSID, auth and encryption come from the radio and not from the user.
    if (TARNWirelessNetworkGet(essid, 0, &conf.network) != 1) {
        return Failed("join (network not in range)");
    }
    // opmode 2 is "Managed", and "DHCP" as the address asks for a leased address. This matches
    // what the end-to-end test saves.
    conf.network.opmode = 2;
    std::strcpy(conf.szKey, key);
    std::strcpy(conf.szAddress, "DHCP");
    // The network is saved before the join is attempted, so it stays saved even if the join fails.
    if (TARNWirelessConfSet(&conf) != 0) {
        return Failed("saving the network");
    }
    if (TARNWirelessNetworkConnect(&conf) != 0) {
        return Failed("join");
    }
    char gateway[20] = "";
    // The checks short-circuit in this order: address the interface, read the gateway, then set
    // the route. An empty gateway skips only the route step and does not count as a failure.
    if (TARNWirelessIfconfigSet(TARNWirelessInterfaceGet(), conf) != 0 ||
        TARNWirelessDefaultGatewayConfGet_core(gateway, sizeof gateway) != 0 ||
        (gateway[0] != '\0' && TARNWirelessDefaultGatewaySet(gateway) != 0)) {
        return Failed("addressing");
    }
    return 0;
}

int Status() {
    // The texts are indexed by the status value, 0 to 7.
    static const char *const kStatusTexts[] = {
        "other mode",     "no wireless support", "no adapter", "interface down",
        "not associated", "associated",          "ad hoc",     "access point"};
    TARN_WIRELESS_STATUS status;
    TARNWirelessStatusGet(&status);
    // A negative status, or one of 8 or more, prints "unknown" instead of reading past the table.
    const bool known = status.status >= 0 && status.status < 8;
    std::printf("status: %s\n", known ? kStatusTexts[status.status] : "unknown");
    // Network details are shown only for these two states; in the others TARNWirelessStatusGet
    // leaves the network zeroed.
    if (status.status == TARN_WIRELESS_ASSOCIATED || status.status == TARN_WIRELESS_ADHOC) {
        char bssid[18];
        std::printf("network: %s %s %s %s/%s quality %d%%\n", status.network.szEssid,
                    TARNWirelessBssidStringGet(status.network.bssid, bssid, sizeof bssid),
                    TARNWirelessProtocolStringGet(status.network.protocol),
                    TARNWirelessAuthStringGet(status.network.auth),
                    TARNWirelessEncryptStringGet(status.network.encrypt, 0),
                    status.network.quality);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // With no arguments the command is empty, which matches nothing and falls through to usage.
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && command == "scan") {
        return Scan();
    }
    if (argc == 2 && command == "saved") {
        return Saved();
    }
    if ((argc == 3 || argc == 4) && command == "join") {
        // A missing key becomes the empty string, which is what an open network needs.
        return Join(argv[2], argc == 4 ? argv[3] : "");
    }
    if (argc == 2 && command == "autojoin") {
        // AutoConnect reports success as 0, while mode and AP calls report it as 1, so each branch
        // compares with its own value.
        return TARNWirelessAutoConnect() == 0 ? 0 : Failed("autojoin");
    }
    if (argc == 2 && command == "status") {
        return Status();
    }
    if (argc == 2 && command == "disconnect") {
        return TARNWirelessNetworkDisconnect() == 0 ? 0 : Failed("disconnect");
    }
    if (argc == 3 && command == "mode") {
        const std::string mode = argv[2];
        if (mode != "ap" && mode != "client") {
            return Usage();
        }
        return TARNWirelessModeChange(mode == "ap" ? 0 : 1) == 1 ? 0 : Failed("mode change");
    }
    if (argc == 2 && command == "ap-on") {
        return TARNWirelessAPEnable() == 1 ? 0 : Failed("access point start");
    }
    if (argc == 2 && command == "ap-off") {
        return TARNWirelessAPDisable() == 1 ? 0 : Failed("access point stop");
    }
    // Any other command, or a wrong argument count, exits with status 2.
    return Usage();
}
