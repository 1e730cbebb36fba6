// The generic AT command set: command texts and reply parsers.
#include "tarnwireless/usbmodem_atif.h"

#include "tarnsdk/error.h"

namespace tarnwireless::usbmodem_lib {

namespace {

// This is a plain substring test, so a word also matches inside longer text of the reply.
bool contains(const std::string &text, const char *word) {
    return text.find(word) != std::string::npos;
}

} // namespace

std::string USBModem_ATIF::GetATCommandQuarySIMStatus() {
    return "AT+CPIN?";
}
// The PIN is sent unquoted here; the DLink set overrides this with a quoted form.
std::string USBModem_ATIF::GetATCommandSetSIMPIN(const std::string &pin) {
    return "AT+CPIN=" + pin;
}
std::string USBModem_ATIF::GetATCommandSetSIMPUK(const std::string &puk, const std::string &pin) {
    return "AT+CPIN=" + puk + "," + pin;
}
std::string USBModem_ATIF::GetATCommandChangePINCode(const std::string &oldpin,
                                                     const std::string &newpin) {
    return "AT+CPWD=\"SC\",\"" + oldpin + "\",\"" + newpin + "\"";
}
std::string USBModem_ATIF::GetATCommandChangePINEnable(const std::string &mode,
                                                       const std::string &pin) {
    return "AT+CLCK=\"SC\"," + mode + ",\"" + pin + "\"";
}
std::string USBModem_ATIF::GetATCommandGetPINEnable() {
    return "AT+CLCK=\"SC\",2";
}
std::string USBModem_ATIF::GetATCommandGetRSSI() {
    return "AT+CSQ";
}
std::string USBModem_ATIF::GetATCommandGetHardwareFuncLvl() {
    return "AT+CFUN?";
}
std::string USBModem_ATIF::GetATCommandSetHardwareFuncLvl(const std::string &level) {
    return "AT+CFUN=" + level;
}
std::string USBModem_ATIF::GetATCommandGetVendorName() {
    return "AT+CGMI";
}
std::string USBModem_ATIF::GetATCommandGetProductName() {
    return "AT+CGMM";
}
std::string USBModem_ATIF::GetATCommandGetIMSI() {
    return "AT+CIMI";
}
std::string USBModem_ATIF::GetATCommandGetRoaming() {
    return "AT+CREG?";
}
std::string USBModem_ATIF::GetATCommandGetDefaultISP() {
    return "AT+COPS?";
}
std::string USBModem_ATIF::GetATCommandGetDefaultAPN() {
    return "AT+CGDCONT?";
}
std::string USBModem_ATIF::GetATCommandPINPUKAttempt() {
    return "AT+EPINC?";
}
// The generic set has no unsolicited-report command, and ModemCmd refuses an empty command with
// -1.
std::string USBModem_ATIF::GetATCommandGetUnsolicitedReports() {
    return "";
}
std::string USBModem_ATIF::GetATCommandSetUnsolicitedReports(bool) {
    return "";
}

// The checks run in this order and the first hit wins. A reply holding both "BUSY" and "ERROR"
// reads as busy, and anything unmatched is undetermined.
int USBModem_ATIF::ParseRetStringQuarySIMStatus(const std::string &reply) {
    if (contains(reply, "+CPIN: READY")) {
        return SIM_STATUS_READY;
    }
    if (contains(reply, "+CPIN: SIM PIN")) {
        return SIM_STATUS_PIN;
    }
    if (contains(reply, "+CPIN: SIM PUK")) {
        return SIM_STATUS_PUK;
    }
    if (contains(reply, "BUSY")) {
        return SIM_STATUS_BUSY;
    }
    if (contains(reply, "ERROR") || contains(reply, "failure")) {
        return SIM_STATUS_ERROR;
    }
    return SIM_STATUS_UNDETERMINED;
}

int USBModem_ATIF::ParseRetStringGetRSSI(const std::string &reply, std::string &out) {
    return GetLineWithDelim(reply, ',', 1, out);
}

// Takes the second comma field after the colon and cuts it at the first newline. For "+CREG:
// 0,5\nOK" the field is "5\nOK", cut to "5", so out is "true"; any other value gives "false".
int USBModem_ATIF::ParseRetStringGetRoaming(const std::string &reply, std::string &out) {
    std::string field;
    if (GetLineWithDelim(reply, ',', 2, field) != 0) {
        return -1;
    }
    field = field.substr(0, field.find('\n'));
    out = field == "5" ? "true" : "false";
    return 0;
}

int USBModem_ATIF::ParseRetStringPINRemainAttempt(const std::string &reply, std::string &out) {
    return GetLineWithDelim(reply, ',', 1, out);
}

int USBModem_ATIF::ParseRetStringPUKRemainAttempt(const std::string &reply, std::string &out) {
    // The PUK count is the third comma field after the colon, while the generic PIN parser above
    // takes the first.
    return GetLineWithDelim(reply, ',', 3, out);
}

int USBModem_ATIF::ParseRetStringDefaultISP(const std::string &reply, std::string &out) {
    // The fields are split on quotes: "+COPS: 0,0,\"Net\",2" splits into " 0,0," then "Net", so
    // field 2 is the operator text.
    return GetLineWithDelim(reply, '"', 2, out);
}

int USBModem_ATIF::ParseRetStringDefaultAPN(const std::string &reply, std::string &out) {
    // In "+CGDCONT: 1,\"IP\",\"web\"" the quote fields are " 1,", "IP", "," and "web", so field 4
    // is the APN.
    return GetLineWithDelim(reply, '"', 4, out);
}

int USBModem_ATIF::ParseRetStringDefaultFormat(const std::string &reply, std::string &out) {
    if (reply.empty()) {
        TLIBC_LOG_ERR("error on input string for parsing should not be empty");
        return -1;
    }
    if (contains(reply, "ERROR")) {
        TLIBC_LOG_ERR("error on input string: %s", reply.c_str());
        return -1;
    }
    // With no colon, parsing starts at the beginning of the reply. Otherwise the text runs from
    // just after the first colon to the next newline, or to the end; "+CGMI: X\nOK" gives " X"
    // with its leading space.
    std::string::size_type colon = reply.find(':');
    std::string::size_type start = colon == std::string::npos ? 0 : colon + 1;
    out = reply.substr(start, reply.find('\n', start) - start);
    return 0;
}

int USBModem_ATIF::ParseRetStringIsOK(const std::string &reply) {
    if (reply.empty()) {
        TLIBC_LOG_ERR("error on input string for parsing should not be empty");
        return -1;
    }
    // The reply needs "OK" present and "ERROR" absent; an empty reply is refused before this
    // point.
    return contains(reply, "OK") && !contains(reply, "ERROR") ? 0 : -1;
}

USBModem_ATIF::~USBModem_ATIF() = default;

// Finds field n, counted from 1, of the text after the first colon, with fields split by delim.
// The last field runs to the next delim or to the end of the reply, newlines included: "+CSQ:
// 17,99" with ',' gives " 17" for n 1 and "99" for n 2. Returns -1 with out untouched on an empty
// reply, n below 1, any "ERROR", no colon, or fewer than n-1 delimiters.
int USBModem_ATIF::GetLineWithDelim(const std::string &reply, char delim, int n, std::string &out) {
    if (reply.empty() || n <= 0) {
        TLIBC_LOG_ERR("error on input args of GetLineWithDelim");
        return -1;
    }
    if (contains(reply, "ERROR")) {
        TLIBC_LOG_ERR("error on input string: %s", reply.c_str());
        return -1;
    }
    std::string::size_type start = reply.find(':');
    if (start == std::string::npos) {
        return -1;
    }
    ++start;
    // Each pass skips one field, so n 3 needs two delimiters after the colon.
    for (int field = 1; field < n; ++field) {
        std::string::size_type end = reply.find(delim, start);
        if (end == std::string::npos) {
            return -1;
        }
        start = end + 1;
    }
    std::string::size_type end = reply.find(delim, start);
    out = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return 0;
}

} // namespace tarnwireless::usbmodem_lib
