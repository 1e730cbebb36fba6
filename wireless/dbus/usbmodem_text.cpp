/*
 * Builds the JSON-shaped texts that GetUSBModem and GetProfile answer with by querying the modem
 * field by field and quoting each string through jsoncpp. It also splits a SetProfile argument
 * into key and value pairs. The getters' error flags are passed but never read here, so each field
 * shows whatever its getter returned.
 */
#include "usbmodem_text.h"

#include <json/json.h>

namespace tarnwireless::dbus {

namespace {

std::string Quoted(const std::string &value) {
    // Escapes quotes, backslashes and control characters, and adds the surrounding quotes.
    return Json::valueToQuotedString(value.c_str());
}

/* The eight profile lines, each indented by the given tabs. */
std::string ProfileLines(usbmodem_lib::USBModem &modem, const std::string &indent) {
    bool err = false;
    std::string text;
    text += indent + "\"location\": " + Quoted(modem.GetProfileLocation(err)) + ",\n";
    text += indent + "\"isp\": " + Quoted(modem.GetProfileISP(err)) + ",\n";
    text += indent + "\"apn\": " + Quoted(modem.GetProfileAPN(err)) + ",\n";
    text += indent + "\"number\": " + Quoted(modem.GetProfilePhone(err)) + ",\n";
    text += indent + "\"user\": " + Quoted(modem.GetProfileUsername(err)) + ",\n";
    text += indent + "\"pass\": " + Quoted(modem.GetProfilePassword(err)) + ",\n";
    // Roaming and default_gw become JSON booleans, and only the exact string "true" gives true.
    text += indent + "\"roaming\": " + (modem.GetRoaming(err) == "true" ? "true" : "false") + ",\n";
    text += indent +
            "\"default_gw\": " + (modem.GetProfileDefaultGW(err) == "true" ? "true" : "false") +
            "\n";
    return text;
}

} // namespace

std::string USBModemText(usbmodem_lib::USBModem &modem) {
    bool err = false;
    std::string text = "{\n";
    text += "\t\"id\": " + Quoted(modem.GetDevId()) + ",\n";
    text += "\t\"product\": " + Quoted(modem.GetProductName(err)) + ",\n";
    text += "\t\"vendor\": " + Quoted(modem.GetVendorName(err)) + ",\n";
    text += "\t\"signal\": " + std::to_string(modem.GetSignalQuality(err)) + ",\n";
    text += "\t\"ip\": " + Quoted(modem.GetNetLocalIP(err)) + ",\n";
    text += "\t\"carrier\": " + Quoted(modem.GetDefaultISP(err)) + ",\n";
    text += "\t\"net_status\": " + Quoted(modem.GetNetStatus(err)) + ",\n";
    text += "\t\"sim_status\": " + Quoted(modem.GetPINStatus(err)) + ",\n";
    // Any nonzero enable value prints true.
    text += std::string("\t\"pin_protected\": ") + (modem.GetPINEnable() == 0 ? "false" : "true") +
            ",\n";
    text += "\t\"pin_remains\": " + std::to_string(modem.PINGetAttemptRemain()) + ",\n";
    text += "\t\"puk_remains\": " + std::to_string(modem.PUKGetAttemptRemain()) + ",\n";
    text += "\t\"profile\": \n\t{\n";
    text += ProfileLines(modem, "\t\t");
    text += "\t}\n}\n";
    return text;
}

std::string ProfileText(usbmodem_lib::USBModem &modem) {
    return "{\n" + ProfileLines(modem, "\t") + "}\n";
}

std::vector<std::pair<std::string, std::string>> ProfileAssignments(const std::string &profile) {
    static const char *const kKeys[] = {"apn",  "number",   "user", "pass",
                                        "IMSI", "location", "isp",  "default_gw"};
    std::vector<std::pair<std::string, std::string>> assignments;
    std::string::size_type start = 0;
    // Splits on newlines. A last line without a newline runs to the end, and a trailing newline
    // adds no empty line. For example, "apn=web\nfoo=1\npass=x" gives (apn, web) and (pass, x);
    // foo is dropped, and a repeated key gives one pair per line.
    while (start < profile.size()) {
        std::string::size_type end = profile.find('\n', start);
        std::string line = profile.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? profile.size() : end + 1;
        for (const char *key : kKeys) {
            std::string prefix = std::string(key) + "=";
            // The "=" is part of the match, so a line such as "ispx=1" matches no key.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                assignments.emplace_back(key, line.substr(prefix.size()));
                break;
            }
        }
    }
    return assignments;
}

} // namespace tarnwireless::dbus
