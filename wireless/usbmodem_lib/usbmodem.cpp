// USBModem construction, ownership and the host-facing counters; the null modem.
#include "tarnwireless/usbmodem.h"

#include "serial_port.h"
#include "tarnsdk/file.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

namespace {
// IsError turns true only once the count passes this limit, so the sixth IncreaseErrorCounter call
// (returning 6) is the first that makes it true.
constexpr int kErrorLimit = 5;
} // namespace

// semaphore_ is built from the same interface id; ModemCmd enters it around each command exchange.
USBModem::USBModem(unsigned int ifid, const std::string &infoPath)
    : ifid_(ifid), infoPath_(infoPath), semaphore_(ifid) {}

USBModem::~USBModem() = default;
USBModem::USBModem(USBModem &&other) noexcept = default;
USBModem &USBModem::operator=(USBModem &&other) noexcept = default;

std::string USBModem::GetDevId() const {
    return "usbmodem" + std::to_string(ifid_);
}
bool USBModem::IsNull() const {
    return false;
}
bool USBModem::IsInited() const {
    // Only state 1 counts. InitInfo sets 2 on failure, so a failed modem reads as not initialised
    // and USBModemList::Update calls InitInfo on it again.
    return initState_ == 1;
}
bool USBModem::IsInfoExist() const {
    return TLIBCFileExist(infoPath_.c_str()) == 1;
}

unsigned int USBModem::GetIfid() const {
    return ifid_;
}
bool USBModem::IsError() {
    return errorCounter_ > kErrorLimit;
}
int USBModem::IncreaseErrorCounter() {
    return ++errorCounter_;
}
bool USBModem::IsUSBModemBusy() {
    return busy_;
}
bool USBModem::IsNewPlugIn() {
    return newPlugIn_;
}
void USBModem::SetNotNewPlugIn() {
    newPlugIn_ = false;
}
int USBModem::GetConnectFailedAttempt() {
    return connectFailedAttempt_;
}

// Id 0 and an empty path. With IsNull true, an empty GetDevId and false init and info answers,
// this object marks "no match" in list lookups.
USBModemNull::USBModemNull() : USBModem(0, "") {}
std::string USBModemNull::GetDevId() const {
    return "";
}
bool USBModemNull::IsNull() const {
    return true;
}
bool USBModemNull::IsInited() const {
    return false;
}
bool USBModemNull::IsInfoExist() const {
    return false;
}

} // namespace tarnwireless::usbmodem_lib
