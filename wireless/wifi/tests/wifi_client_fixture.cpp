#include "wifi_client_fixture.h"

#include "modem_appliance.h"
#include "private_appliance.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace tarnwireless_test {

bool InstallWifiStandIns() {
    try {
        tarnsim::InstallWifiStandIns();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ResetRadio() {
    try {
        tarnsim::ResetRadio();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::string DebianSupplicantParserErrors(const std::string &text) {
    // A missing parser returns a non-empty message, so callers that expect "" fail instead of
    // passing unchecked.
    if (!std::filesystem::exists(tarnsim::kDebianSupplicant)) {
        return "Debian's supplicant is not installed";
    }
    WriteFile("/tmp/supplicant-check.conf", text);
    std::string out;
    // The run is capped at 10 seconds. "-Dnone" and a made-up interface name leave only the file
    // to parse, and the exit status is ignored.
    tarnsim::RunProgram({"/usr/bin/timeout", "10", tarnsim::kDebianSupplicant, "-Dnone", "-i",
                         "tarn-parse-only", "-c", "/tmp/supplicant-check.conf"},
                        &out);
    std::istringstream lines(out);
    std::string errors;
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with "Line " or containing "Failed to read" are the parser's error
        // reports. All other output is dropped.
        if (line.rfind("Line ", 0) == 0 || line.find("Failed to read") != std::string::npos) {
            errors += line + "\n";
        }
    }
    return errors;
}

std::string StandInCalls() {
    return ReadFile(std::string(kRadioStateDir) + "/calls");
}

// Each input line is "essid|bssid|protocol|security". Two header rows come first, the channel is
// always 6, and the quality is always 70. For example, "Home|00:11:22:33:44:55|11b|NONE" gives "6
// Home" padded to 38 columns, then "00:11:22:33:44:55 70 11b NONE".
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
        // Padding to 38 puts the BSSID where the reader expects it. An ESSID past column 37 is
        // cut.
        row.resize(38, ' ');
        table += row + bssid + " 70 " + protocol + " " + security + "\n";
    }
    return table;
}

} // namespace tarnwireless_test
