/*
 * Carries out the modem service's methods against a modem list and reports each result as a
 * MethodOutcome, which the bus layer turns into a reply. RunUSBModemMethod answers the two list
 * methods first. Otherwise it reads the method's leading string arguments, finds and checks the
 * modem, and branches by method name. Each failure is logged and returned with a code and the same
 * text. A profile change runs as disconnect, assign, then reconnect.
 */
#include "usbmodem_methods.h"

#include <cstdio>
#include <unistd.h>

#include "tarnsdk/error.h"
#include "usbmodem_text.h"

namespace tarnwireless::dbus {

using usbmodem_lib::USBModem;
using usbmodem_lib::USBModemList;

namespace {

// Bad input gives a positive 1 and a failed modem step gives -1. PinResult and the reconnect path
// instead pass on the negated library result.
constexpr int kBadParameter = 1;
constexpr int kFailed = -1;
// Pause between writing the profile and dialling again.
constexpr unsigned int kReconnectPauseSec = 3;

MethodOutcome Fail(int code, const std::string &text) {
    MethodOutcome outcome;
    outcome.failed = true;
    outcome.code = code;
    outcome.error = text;
    return outcome;
}

MethodOutcome Text(std::string text) {
    MethodOutcome outcome;
    outcome.hasText = true;
    outcome.text = std::move(text);
    return outcome;
}

/* Formats a message the way the log line and the error text share it. */
template <typename... Args> std::string Format(const char *format, Args... args) {
    // Text longer than 1023 characters is cut off. At every call site the format is a literal, and
    // devid is passed as an argument.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

/* The string arguments of a call, or false when the tuple does not hold count of them. */
bool Strings(GVariant *params, std::size_t count, std::vector<std::string> &out) {
    // Only the first count children must be strings; extra children are allowed, which lets SetPIN
    // carry its boolean fourth argument. If a child is not a string, out may already hold earlier
    // strings, but the caller discards them.
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE_TUPLE) ||
        g_variant_n_children(params) < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        GVariant *child = g_variant_get_child_value(params, i);
        bool isString = g_variant_is_of_type(child, G_VARIANT_TYPE_STRING);
        if (isString) {
            out.emplace_back(g_variant_get_string(child, nullptr));
        }
        g_variant_unref(child);
        if (!isString) {
            return false;
        }
    }
    return true;
}

// Modems that are not initialised are left out. Each listed entry ends in a newline, and a list
// with no initialised modem answers an empty string.
MethodOutcome ModemList(USBModemList &list, bool interfaces) {
    std::string text;
    for (USBModem &modem : list) {
        if (!modem.IsInited()) {
            continue;
        }
        bool err = false;
        text += (interfaces ? modem.GetNetIFName(err) : modem.GetDevId()) + "\n";
    }
    return Text(text);
}

MethodOutcome PinResult(int result, const char *what, const std::string &devid) {
    // 0 and 2 (the modem is busy with a dial-up) are answered as success.
    if (result >= 0) {
        return MethodOutcome{};
    }
    std::string text = Format(what, devid.c_str());
    TLIBC_LOG_ERR("%s", text.c_str());
    // A negative library result becomes a positive code: -3 gives code 3, and so an error name
    // ending in "Code3".
    return Fail(-result, text);
}

// A connected modem is dropped first, and then the assignments are applied in order. The first
// failing key stops the run there, leaving earlier keys set and the link down. Only a modem that
// was connected is dialled again, after the pause.
MethodOutcome SetProfile(USBModem &modem, const std::string &devid, const std::string &profile) {
    bool err = false;
    bool disconnected = modem.IsNetDisconnected(err);
    if (err) {
        TLIBC_LOG_ERR("Error on checking net status [%s]", devid.c_str());
        return Fail(kFailed, Format("Error on checking net status [%s]", devid.c_str()));
    }
    if (!disconnected && modem.NetDisconnect() < 0) {
        TLIBC_LOG_ERR("Failed to disconnect [%s]", devid.c_str());
        return Fail(kFailed, Format("Failed to disconnect [%s]", devid.c_str()));
    }
    for (const auto &[key, value] : ProfileAssignments(profile)) {
        if (modem.SetProfileWithKey(key, value) != 0) {
            // The value itself stays out of the log: it may be the password.
            TLIBC_LOG_ERR("Failed to set %s: (key,value) = (%s,%s)", devid.c_str(), key.c_str(),
                          "***");
            return Fail(kFailed, Format("Failed to set %s: (key,value) = (%s,%s)", devid.c_str(),
                                        key.c_str(), "***"));
        }
    }
    if (!disconnected) {
        sleep(kReconnectPauseSec);
        int result = modem.NetConnect();
        if (result < 0) {
            TLIBC_LOG_ERR("Failed to Connect [%s]", devid.c_str());
            return Fail(-result, Format("Failed to Connect [%s]", devid.c_str()));
        }
    }
    return MethodOutcome{};
}

} // namespace

MethodOutcome RunUSBModemMethod(USBModemList *list, const std::string &method, GVariant *params) {
    if (list == nullptr) {
        TLIBC_LOG_ERR("Bad parameter");
        return Fail(kBadParameter, "Bad parameter");
    }
    if (method == "GetUSBModemList" || method == "GetUSBModemIfList") {
        return ModemList(*list, method == "GetUSBModemIfList");
    }
    // UnlockPIN needs devid, puk and pin (3), and SetProfile needs devid and profile (2). Any
    // other name, even an unknown one, needs one string and passes the modem lookup before it
    // falls through to "Bad parameter".
    std::size_t count = method == "UnlockPIN" || method == "SetPIN"       ? 3
                        : method == "UnlockSIM" || method == "SetProfile" ? 2
                                                                          : 1;
    std::vector<std::string> args;
    if (!Strings(params, count, args)) {
        TLIBC_LOG_ERR("Bad parameter");
        return Fail(kBadParameter, "Bad parameter");
    }
    const std::string &devid = args[0];
    // A reference comes back for every id, and IsNull marks the case where no modem matched.
    USBModem &modem = list->FindUSBModem(devid);
    if (modem.IsNull()) {
        TLIBC_LOG_ERR("USBModem [%s] not found", devid.c_str());
        return Fail(kFailed, Format("USBModem [%s] not found", devid.c_str()));
    }
    if (!modem.IsInited()) {
        TLIBC_LOG_ERR("USBModem [%s] not inited", devid.c_str());
        return Fail(kFailed, Format("USBModem [%s] not inited", devid.c_str()));
    }
    if (method == "Connect") {
        // Here only a result of exactly 1 counts as connected, while the reconnect in SetProfile
        // fails only on results below 0.
        if (modem.NetConnect() != 1) {
            TLIBC_LOG_ERR("Failed to connect [%s]", devid.c_str());
            return Fail(kFailed, Format("Failed to connect [%s]", devid.c_str()));
        }
        return MethodOutcome{};
    }
    if (method == "Disconnect") {
        if (modem.NetDisconnect() < 0) {
            TLIBC_LOG_ERR("Failed to disconnect [%s]", devid.c_str());
            return Fail(kFailed, Format("Failed to disconnect [%s]", devid.c_str()));
        }
        return MethodOutcome{};
    }
    if (method == "UnlockSIM") {
        return PinResult(modem.PINUnlock(args[1]), "Failed to unlock PIN [%s]", devid);
    }
    if (method == "UnlockPIN") {
        return PinResult(modem.PUKSet(args[1], args[2]), "Failed to unlock PIN [%s]", devid);
    }
    if (method == "SetPIN") {
        gboolean protection = FALSE;
        // The flag is read straight from params, because Strings took only the three strings. A
        // missing or non-boolean fourth child is answered with "Bad parameter", and the child is
        // released on both paths.
        GVariant *flag =
            g_variant_n_children(params) > 3 ? g_variant_get_child_value(params, 3) : nullptr;
        if (flag == nullptr || !g_variant_is_of_type(flag, G_VARIANT_TYPE_BOOLEAN)) {
            if (flag != nullptr) {
                g_variant_unref(flag);
            }
            TLIBC_LOG_ERR("Bad parameter");
            return Fail(kBadParameter, "Bad parameter");
        }
        protection = g_variant_get_boolean(flag);
        g_variant_unref(flag);
        return PinResult(modem.PINSet(args[1], args[2], protection != FALSE),
                         "Failed to set PIN [%s]", devid);
    }
    if (method == "GetUSBModem") {
        // Refreshes the network status first, so the text reports it as of this call.
        modem.UpdateNetStatus();
        return Text(USBModemText(modem));
    }
    if (method == "GetProfile") {
        return Text(ProfileText(modem));
    }
    if (method == "SetProfile") {
        return SetProfile(modem, devid, args[1]);
    }
    TLIBC_LOG_ERR("Bad parameter");
    return Fail(kBadParameter, "Bad parameter");
}

} // namespace tarnwireless::dbus
