// The Wi-Fi adapter on the emulated appliance, for people and for measurements:
//   sim_wifi_showcase demo BINDIR    scan, join a WPA2 network (address from a real DHCP server,
//                                    the default route through it), status, then access point
//                                    mode with a guest network and back, all through wifictl
//   sim_wifi_showcase bench BINDIR   the automatic join among 20 saved networks (the one in
//                                    range the oldest) against the floor of the stand-ins' own
//                                    calls and waits for the same search, run alike
// Runs as root in private namespaces (see wifi_appliance.h); nothing on the host changes.
#include "modem_appliance.h"
#include "wifi_appliance.h"

#include "tarnwireless/wifi_ap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tarnsim::RunProgram;

void Heading(const std::string &text) {
    std::cout << "\n\033[1m== " << text << "\033[0m\n";
}

int Show(const std::vector<std::string> &argv) {
    std::string out;
    const int status = RunProgram(argv, &out);
    std::cout << "$";
    for (const std::string &arg : argv) {
        std::cout << " " << (arg.find(' ') != std::string::npos ? "'" + arg + "'" : arg);
    }
    std::cout << "\n" << out << "exit status: " << status << std::endl;
    return status;
}

void ShowFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::cout << "--- " << path << "\n" << text.str();
}

void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path) << text;
}

/* Access point settings of the adapter: WPA2 on the main network and a guest network. */
void SaveAccessPointSettings() {
    TARN_WIRELESS_AP_CONF ap;
    TARNWirelessGetAPConfig("RT5572", &ap);
    ap.enable = 1;
    ap.radio.encryption = TARN_AP_ENC_WPA_PSK;
    ap.radio.security.psk.wpa = 2;
    ap.radio.security.psk.cipher = 2;
    std::strcpy(ap.radio.security.psk.szPassphrase, "main pass phrase");
    ap.radio.guestEnable = 1;
    ap.radio.guestEncryption = TARN_AP_ENC_WPA_PSK;
    ap.radio.guestSecurity.psk.wpa = 2;
    ap.radio.guestSecurity.psk.cipher = 2;
    std::strcpy(ap.radio.guestSecurity.psk.szPassphrase, "guest pass phrase");
    TARNWirelessSetAPConfig(&ap);
}

/* A fresh radio with two networks in range, "Home" needing its passphrase. */
void PrepareRadio() {
    tarnsim::ResetRadio();
    const std::string state = tarnsim::kRadioStateDir;
    WriteFile(state + "/wlan0.scan",
              "Scan results of wlan0\nCh  SSID                             BSSID\n"
              "6    Home                             00:1a:2b:3c:4d:5e 70 11b/g/n WPA2PSK/AES\n"
              "11   Cafe                             00:11:22:33:44:55 45 11b/g NONE\n");
    WriteFile(state + "/wlan0.secret", "correct horse");
}

int Demo(const std::string &bin) {
    tarnsim::EnterModemAppliance();
    tarnsim::InstallWifiStandIns();
    PrepareRadio();
    const std::string state = tarnsim::kRadioStateDir;
    WriteFile(state + "/wlan0.channels", "1\n6\n11\n");
    WriteFile("/etc.defaults/tarninfo.conf",
              "support_wireless=\"yes\"\nsupport_pci_wifi=\"yes\"\n");
    WriteFile("/tmp/wireless.info", "PRODUCT=\"RT5572\"\nAP_SUPPORT=\"yes\"\n");
    for (const char *dir : {"/etc/hostapd", "/etc/dhcpd", "/etc/sysconfig/network-scripts"}) {
        std::filesystem::create_directories(dir);
    }
    tarnsim::AccessPointPeer peer;
    // The wireless requests of wifictl reach the emulated radio through the kernel library.
    setenv("LD_PRELOAD", (bin + "/../lib/libtarnkernel.so").c_str(), 1);
    const std::string wifictl = bin + "/wifictl";

    Heading("Wi-Fi: scan (the radio \"wlan0\" is one end of a veth pair)");
    Show({wifictl, "scan"});
    Heading("Wi-Fi: join the WPA2 network \"Home\" through the supplicant, address by DHCP");
    Show({wifictl, "join", "Home", "correct horse"});
    Show({wifictl, "status"});
    Show({"/usr/sbin/ip", "-4", "addr", "show", "wlan0"});
    Show({"/usr/sbin/ip", "route", "show", "default"});
    Show({"/usr/bin/ping", "-c", "1", "-W", "3", "10.20.0.1"});
    Show({wifictl, "saved"});
    ShowFile("/usr/tarn/etc/wpa_supplicant.conf");
    Heading("Wi-Fi: a passphrase with a line break never reaches the supplicant file");
    Show({wifictl, "join", "Home", "correct\nhorse"});

    Heading("Wi-Fi: access point mode with a guest network");
    Show({wifictl, "disconnect"});
    Show({wifictl, "mode", "ap"});
    SaveAccessPointSettings();
    Show({wifictl, "ap-on"});
    ShowFile("/etc/hostapd/hostapd-wlan0-host.conf");
    ShowFile("/etc/hostapd/hostapd-wlan0-guest.conf");
    ShowFile("/etc/dhcpd/dhcpd-lbr0-lbr0.info");
    Show({wifictl, "status"});

    Heading("Wi-Fi: back to client mode");
    Show({wifictl, "ap-off"});
    Show({wifictl, "mode", "client"});
    ShowFile(state + "/calls");
    return 0;
}

constexpr int kSavedNetworks = 20;

/* Saved networks, newest first: 19 out of range (no security known, so each costs one look-up)
 * and, oldest, "Home" with a static address. */
void SaveNetworks() {
    std::string file;
    for (int index = 1; index < kSavedNetworks; ++index) {
        char bssid[18];
        std::snprintf(bssid, sizeof bssid, "02:00:00:00:00:%02X", index);
        file += std::string("[") + bssid + "]\n\tKEY=\n\tIPADDR=DHCP\n\tESSID=Gone" +
                std::to_string(index) + "\n\tBSSID=" + bssid +
                "\n\tMODE=Managed\n\tACCESS_TIME=" + std::to_string(1000 - index) +
                "\n\tAUTH=unknown\n\tENCRYPT=unknown\n";
    }
    file += "[00:1A:2B:3C:4D:5E]\n\tKEY=correct horse\n\tIPADDR=10.20.0.7\n"
            "\tNETMASK=255.255.255.0\n\tGATEWAY=10.20.0.1\n\tESSID=Home\n"
            "\tBSSID=00:1A:2B:3C:4D:5E\n\tMODE=Managed\n\tACCESS_TIME=1\n\tAUTH=WPA2PSK\n"
            "\tENCRYPT=AES\n";
    WriteFile("/usr/tarn/etc/wireless.conf", file);
}

/* The stand-ins' part of the same search: per saved network the second the scan waits after
 * bringing the link up and the two scanner tables that agree, then the supplicant's start, the
 * one-second poll, its status and the address. */
constexpr const char *kFloorScript = R"(
i=0
while [ $i -lt 20 ]; do
    ip link set wlan0 up; sleep 1
    iwlist wlan0 scanning tarn > /dev/null; iwlist wlan0 scanning tarn > /dev/null
    i=$((i + 1))
done
wpa_supplicant -Dwext -i wlan0 -c /tmp/floor.conf -B -P /var/run/wpa_supplicant.pid
sleep 1
wpa_cli status > /dev/null
ip addr add 10.20.0.7/24 dev wlan0
)";

double SecondsOf(const std::vector<std::string> &argv) {
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    if (RunProgram(argv, &out) != 0) {
        throw std::runtime_error("failed: " + argv[0] + " " + argv[1] + "\n" + out);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Bench(const std::string &bin) {
    tarnsim::EnterModemAppliance();
    tarnsim::InstallWifiStandIns();
    setenv("LD_PRELOAD", (bin + "/../lib/libtarnkernel.so").c_str(), 1);
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    PrepareRadio();
    WriteFile("/tmp/floor.conf",
              "ctrl_interface=/var/run/wpa_supplicant\nnetwork={\n"
              "\tssid=\"Home\"\n\tkey_mgmt=WPA-PSK\n\tpsk=\"correct horse\"\n}\n");
    const double floor = SecondsOf({"/bin/sh", "-c", kFloorScript});
    PrepareRadio();
    SaveNetworks();
    const double library = SecondsOf({bin + "/wifictl", "autojoin"});
    std::printf("auto-join among %d saved networks: %.2f s, floor of the stand-ins' waits %.2f s, "
                "ratio %.2f\n",
                kSavedNetworks, library, floor, library / floor);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "demo" && mode != "bench") {
        std::cerr << "usage: sim_wifi_showcase demo|bench BINDIR\n";
        return 2;
    }
    try {
        return mode == "demo" ? Demo(argv[2]) : Bench(argv[2]);
    } catch (const std::exception &error) {
        std::cerr << "sim_wifi_showcase: " << error.what() << "\n";
        return 1;
    }
}
