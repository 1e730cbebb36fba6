#include "wifi_client_fixture.h"

#include "modem_appliance.h"
#include "private_appliance.h"

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace tarnwireless_test {

namespace {

constexpr const char *kDebianParser = "/usr/lib/tarn-sim/wpa_supplicant.debian";

bool Install(const char *name, const std::string &target) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    return std::filesystem::copy_file(std::filesystem::path(TARN_SIM_WIFI_DIR) / name, target,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

} // namespace

bool InstallWifiStandIns() {
    static bool installed = false;
    if (installed) {
        return true;
    }
    std::error_code error;
    std::filesystem::create_directories("/usr/lib/tarn-sim", error);
    if (!std::filesystem::exists(kDebianParser) &&
        std::filesystem::exists("/usr/sbin/wpa_supplicant")) {
        std::filesystem::copy_file("/usr/sbin/wpa_supplicant", kDebianParser, error);
    }
    installed = Install("iwlist", "/usr/sbin/iwlist") &&
                Install("iwconfig", "/usr/sbin/iwconfig") &&
                Install("wpa_supplicant", "/usr/sbin/wpa_supplicant") &&
                Install("wpa_cli", "/usr/sbin/wpa_cli") && Install("dhcpcd", "/usr/sbin/dhcpcd") &&
                Install("usb.wireless.function", "/usr/tarn/hotplug/usb.wireless.function") &&
                Install("rc.mediaservice", "/etc/rc.mediaservice");
    return installed;
}

bool ResetRadio() {
    std::string ignored;
    if (std::filesystem::exists("/var/run/wpa_supplicant.pid")) {
        tarnsim::RunProgram({"/usr/sbin/wpa_cli", "terminate"}, &ignored);
    }
    std::error_code error;
    for (const char *path : {kRadioState, "/usr/tarn/etc", "/var/tmp/.wireless_connecting",
                             "/var/tmp/.wireless_current_connection", "/etc/dhcpc",
                             "/var/run/wpa_supplicant.pid", "/etc/resolv.conf.wireless.bak",
                             "/tmp/wireless.info", "/etc/sysconfig/network-scripts/ifcfg-wlan0"}) {
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::create_directories(kRadioState);
    std::filesystem::create_directories("/usr/tarn/etc");
    std::filesystem::create_directories("/var/tmp");
    tarnsim::RunProgram({"/usr/sbin/ip", "link", "del", "wlan0"}, &ignored);
    return tarnsim::RunProgram(
               {"/usr/sbin/ip", "link", "add", "wlan0", "type", "veth", "peer", "name", "wpeer0"},
               &ignored) == 0 &&
           tarnsim::RunProgram({"/usr/sbin/ip", "link", "set", "wlan0", "up"}, &ignored) == 0;
}

std::string DebianSupplicantParserErrors(const std::string &text) {
    WriteFile("/tmp/supplicant-check.conf", text);
    std::string out;
    tarnsim::RunProgram({"/usr/bin/timeout", "10", kDebianParser, "-Dnone", "-i", "tarn-parse-only",
                         "-c", "/tmp/supplicant-check.conf"},
                        &out);
    std::istringstream lines(out);
    std::string errors;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Line ", 0) == 0 || line.find("Failed to read") != std::string::npos) {
            errors += line + "\n";
        }
    }
    if (!std::filesystem::exists(kDebianParser)) {
        errors = "Debian's supplicant is not installed";
    }
    return errors;
}

std::string StandInCalls() {
    return ReadFile(std::string(kRadioState) + "/calls");
}

std::string ScanTable(const std::string &lines) {
    std::string table = "Scan results of wlan0\nCh  SSID                             BSSID\n";
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string essid, bssid, protocol, security;
        std::getline(fields, essid, '|');
        std::getline(fields, bssid, '|');
        std::getline(fields, protocol, '|');
        std::getline(fields, security, '|');
        std::string row = "6    " + essid;
        row.resize(38, ' ');
        table += row + bssid + " 70 " + protocol + " " + security + "\n";
    }
    return table;
}

} // namespace tarnwireless_test
