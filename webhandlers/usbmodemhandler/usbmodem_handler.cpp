/*
 * Answers the USB modem page's load and apply requests. A load reads the modem or profile JSON
 * from the service through usbmodem_ui and copies the chosen fields into the answer. An apply
 * first checks the form fields, then checks that the service is on the bus, then makes one service
 * call and reports its result. Because the checks run in that order, bad input gets a form error
 * and causes no bus traffic or "not running" log line. Every failure ends in ReportError, and
 * SetFormErrInfo comes before it when a dialog key is known.
 */
#include "usbmodem_handler.h"

#include <syslog.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "line_value.h"
#include "tarnwireless/dbus_client.h"
#include "tarnwireless/usbmodem_ui.h"

namespace TARN::WebManager {

namespace ui = tarnwireless::usbmodem_ui;

namespace {

constexpr const char *kOperatorList = "/usr/tarn/etc/usbmodem/wcdma_list.json";
constexpr const char *kSection = "network";
constexpr const char *kPinError = "usbmodem_error_pin";
constexpr const char *kPukError = "usbmodem_error_puk";
// Limit used by digits_only; a PIN or PUK longer than this is refused even when it is all digits.
constexpr std::size_t kMaxPinDigits = 16;
// The order of this list is the order of the lines in the profile text that ApplyProfile sends.
constexpr const char *kProfileKeys[] = {"location", "isp", "apn", "number", "user", "pass"};

// A missing form field reads as an empty string.
std::string field(const char *name) {
    return WebMan::In(name, "");
}

// Empty text is refused without parsing. Valid JSON that is not an object, such as "[]" or "3", is
// refused as well.
bool parse_json(const std::string &text, Json::Value &out) {
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    return !text.empty() && Json::parseFromStream(builder, in, &out, &errors) && out.isObject();
}

/* PIN and PUK fields: digits only, so nothing else ever reaches the SIM's command line. */
bool digits_only(std::string_view text) {
    if (text.size() > kMaxPinDigits) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/* The apply calls answer 0 when the service is not on the bus: that is no success. */
bool service_present() {
    // Each check builds a client, and with it a new bus connection, for this one question.
    if (tarnwireless::dbus::USBModemClient().IsServerReady()) {
        return true;
    }
    syslog(LOG_ERR, "%s:%d USB modem service is not running", __FILE_NAME__, __LINE__);
    return false;
}

} // namespace

// The tests look for this log line when the service cannot be reached.
bool USBModemHandler::LoadModem(const std::string &target, Json::Value &modem) {
    if (!parse_json(ui::GetUSBModem(target), modem)) {
        syslog(LOG_ERR, "%s:%d Failed to read information from interface %s", __FILE_NAME__,
               __LINE__, target.c_str());
        return false;
    }
    return true;
}

bool USBModemHandler::LoadProfile(const std::string &target, Json::Value &profile) {
    if (!parse_json(ui::GetProfile(target), profile)) {
        syslog(LOG_ERR, "%s:%d Failed to read profile from interface %s", __FILE_NAME__, __LINE__,
               target.c_str());
        return false;
    }
    return true;
}

void USBModemHandler::HandleLoadAction() {
    const std::string subaction = field("subaction");
    const std::string target = field("target");
    Json::Value data(Json::objectValue);
    Json::Value source;
    // When the subaction matches but the load fails, the chain falls through to later branches
    // whose subaction test fails, and it ends in the final ReportError.
    if (subaction == "pin" && LoadModem(target, source)) {
        data["pin_protect_enabled"] = source["pin_protected"];
        data["remain_times"] = source["pin_remains"];
    } else if (subaction == "puk" && LoadModem(target, source)) {
        data["remain_times"] = source["puk_remains"];
    } else if (subaction == "option" && LoadProfile(target, source)) {
        data["default_gw_enabled"] = source["default_gw"];
    } else if (subaction == "profile" && LoadProfile(target, source)) {
        std::ifstream in(kOperatorList);
        Json::CharReaderBuilder builder;
        std::string errors;
        // The operator list is read into data["list"] before the profile fields are copied. If the
        // list cannot be read, the whole load fails even though the profile itself loaded.
        if (!in || !Json::parseFromStream(builder, in, &data["list"], &errors)) {
            syslog(LOG_ERR, "%s:%d Failed to parse json file [%s]", __FILE_NAME__, __LINE__,
                   kOperatorList);
            ReportError();
            return;
        }
        for (const std::string &name : source.getMemberNames()) {
            if (name != "pass") { // the stored password never leaves the appliance
                data[name] = source[name];
            }
        }
    } else {
        ReportError();
        return;
    }
    ReportSuccess(data);
}

// SetFormErrInfo only attaches the dialog key; ReportError still sends the failed answer. For
// example, -2 gives the form error plus failure, -1 gives failure only, and 0 gives success.
void USBModemHandler::ReportPinResult(int result, const char *errKey) {
    if (result == -2) {
        SetFormErrInfo(kSection, errKey, __LINE__);
    }
    if (result < 0) {
        ReportError();
    } else {
        ReportSuccess(Json::Value());
    }
}

void USBModemHandler::ReportSent(int result) {
    if (result < 0) {
        ReportError();
    } else {
        ReportSuccess(Json::Value());
    }
}

void USBModemHandler::ApplyPin(const std::string &target) {
    const std::string current = field("pin_current");
    const std::string fresh = field("pin_new");
    const std::string confirm = field("pin_confirm");
    // Only the presence of the field counts: "on", "yes" and an empty value all turn protection
    // on. This differs from default_gw_enabled, which needs exactly "on".
    const bool protect = WebMan::In("pin_protect_enabled", nullptr) != nullptr;
    // The confirmation is compared only when protection is on and a new PIN was given. For
    // example, pin_new=5678 with pin_confirm=5679 and protection on is refused, while the same
    // pair without protection passes.
    if (current.empty() || !digits_only(current) || !digits_only(fresh) ||
        (protect && !fresh.empty() && fresh != confirm)) {
        SetFormErrInfo(kSection, kPinError, __LINE__);
        ReportError();
        return;
    }
    if (!service_present()) {
        ReportError();
        return;
    }
    ReportPinResult(ui::SetPIN(target, current, fresh, protect), kPinError);
}

void USBModemHandler::ApplyUnlock(const std::string &target) {
    const std::string current = field("pin_current");
    if (current.empty() || !digits_only(current)) {
        SetFormErrInfo(kSection, kPinError, __LINE__);
        ReportError();
        return;
    }
    if (!service_present()) {
        ReportError();
        return;
    }
    ReportPinResult(ui::UnlockSIM(target, current), kPinError);
}

void USBModemHandler::ApplyPuk(const std::string &target) {
    const std::string puk = field("pin_current");
    const std::string fresh = field("pin_new");
    const std::string confirm = field("pin_confirm");
    // Unlike ApplyPin, the confirmation is compared whenever a new PIN is given, so pin_new=1111
    // with pin_confirm=11111 is refused.
    if (puk.empty() || !digits_only(puk) || !digits_only(fresh) ||
        (!fresh.empty() && fresh != confirm)) {
        SetFormErrInfo(kSection, kPukError, __LINE__);
        ReportError();
        return;
    }
    if (!service_present()) {
        ReportError();
        return;
    }
    ReportPinResult(ui::UnlockPIN(target, puk, fresh), kPukError);
}

void USBModemHandler::ApplyProfile(const std::string &target) {
    std::string text;
    // Every key is checked, including empty ones, before any is skipped, so a refused value stops
    // the request before the service is asked. With apn=internet, user=u, pass=p and no other
    // fields, the text becomes "location=\nisp=\napn=internet\nnumber=\nuser=u\npass=p", with no
    // trailing newline.
    for (const char *key : kProfileKeys) {
        const std::string value = field(key);
        if (!webhandlers::line_value_storable(value)) {
            syslog(LOG_ERR, "%s:%d Refused value of %s", __FILE_NAME__, __LINE__, key);
            ReportError();
            return;
        }
        if (std::string_view(key) == "pass" && value.empty()) {
            continue; // keeps the stored password
        }
        text += (text.empty() ? "" : "\n") + std::string(key) + "=" + value;
    }
    // Coming after the value checks, this means a refused value is logged without the "not
    // running" line.
    if (!service_present()) {
        ReportError();
        return;
    }
    if (ui::SetProfile(target, text) < 0) {
        syslog(LOG_ERR, "%s:%d Failed to set profile to interface %s", __FILE_NAME__, __LINE__,
               target.c_str());
        ReportError();
        return;
    }
    ReportSuccess(Json::Value());
}

void USBModemHandler::HandleApplyAction() {
    const std::string subaction = field("subaction");
    const std::string target = field("target");
    if (subaction == "pin") {
        ApplyPin(target);
    } else if (subaction == "unlock") {
        ApplyUnlock(target);
    } else if (subaction == "puk") {
        ApplyPuk(target);
    } else if (subaction == "profile") {
        ApplyProfile(target);
    } else if (subaction == "connect" || subaction == "disconnect" || subaction == "option") {
        if (!service_present()) {
            ReportError();
        } else if (subaction == "connect") {
            ReportSent(ui::Connect(target));
        } else if (subaction == "disconnect") {
            ReportSent(ui::Disconnect(target));
        } else {
            ReportSent(ui::SetProfile(
                target, std::string("default_gw=") +
                            (field("default_gw_enabled") == "on" ? "true" : "false")));
        }
    } else {
        ReportError();
    }
}

} // namespace TARN::WebManager
