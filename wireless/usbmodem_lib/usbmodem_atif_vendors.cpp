// Vendor command sets and the table that picks one by USB vendor id.
#include <mutex>

#include "tarnsdk/error.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

// CreateVendorHash fills this once and CreateATIF then only reads it. Keys must match the
// USB_ID_VENDOR text exactly, case included.
std::map<std::string, USBModem_ATIF::Factory> USBModem_ATIF::vendorTable;

std::string USBModem_ATIF_Huawei::GetATCommandPINPUKAttempt() {
    return "AT^CPIN?";
}
std::string USBModem_ATIF_Huawei::GetATCommandGetUnsolicitedReports() {
    return "AT^CURC?";
}
std::string USBModem_ATIF_Huawei::GetATCommandSetUnsolicitedReports(bool on) {
    return std::string("AT^CURC=") + (on ? "1" : "0");
}
int USBModem_ATIF_Huawei::ParseRetStringPINRemainAttempt(const std::string &reply,
                                                         std::string &out) {
    // This set reads the PIN count from the fourth comma field after the colon; the generic set
    // reads the first.
    return GetLineWithDelim(reply, ',', 4, out);
}
int USBModem_ATIF_Huawei::ParseRetStringPUKRemainAttempt(const std::string &reply,
                                                         std::string &out) {
    return GetLineWithDelim(reply, ',', 3, out);
}

std::string USBModem_ATIF_DLink::GetATCommandSetSIMPIN(const std::string &pin) {
    return "AT+CPIN=\"" + pin + "\"";
}
std::string USBModem_ATIF_DLink::GetATCommandSetSIMPUK(const std::string &puk,
                                                       const std::string &pin) {
    return "AT+CPIN=\"" + puk + "\",\"" + pin + "\"";
}
std::string USBModem_ATIF_DLink::GetATCommandPINPUKAttempt() {
    return "AT+EPINC?";
}
int USBModem_ATIF_DLink::ParseRetStringPINRemainAttempt(const std::string &reply,
                                                        std::string &out) {
    return GetLineWithDelim(reply, ',', 1, out);
}
int USBModem_ATIF_DLink::ParseRetStringPUKRemainAttempt(const std::string &reply,
                                                        std::string &out) {
    return GetLineWithDelim(reply, ',', 3, out);
}

USBModem_ATIF *CreateATIFHuawei() {
    // With nothrow, a failed allocation returns null, which InitInfo treats as a failed init.
    return new (std::nothrow) USBModem_ATIF_Huawei();
}
USBModem_ATIF *CreateATIFDLink() {
    return new (std::nothrow) USBModem_ATIF_DLink();
}

void USBModem_ATIF::CreateVendorHash() {
    vendorTable["12d1"] = CreateATIFHuawei;
    vendorTable["2001"] = CreateATIFDLink;
}

USBModem_ATIF *USBModem_ATIF::CreateATIF(const std::string &vendorId) {
    // call_once fills the table exactly once even if several threads make the first call together;
    // every later call only looks up.
    static std::once_flag tableFilled;
    std::call_once(tableFilled, CreateVendorHash);
    auto entry = vendorTable.find(vendorId);
    // An unknown or empty id still gets a usable object, the generic AT set, after a log line.
    if (entry == vendorTable.end()) {
        TLIBC_LOG_ERR("Unknown vendor id %s, assign default ATIF", vendorId.c_str());
        return new (std::nothrow) USBModem_ATIF();
    }
    return entry->second();
}

// This is the counterpart for objects from CreateATIF; deleting null does nothing.
void USBModem_ATIF::DeleteATIF(USBModem_ATIF *atif) {
    delete atif;
}

} // namespace tarnwireless::usbmodem_lib
