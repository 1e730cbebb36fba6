// SIM operations: status, PIN lock, PIN change, unlock with PIN or PUK, remaining attempts.
// A PIN or PUK goes into an AT line only when it is 4 to 8 digits.
#include <cstdlib>

#include "input_rules.h"
#include "tarnsdk/error.h"
#include "tarnwireless/usbmodem.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

namespace {
// kBusy means a dial-up holds the modem. kRejected means the modem answered but not with OK, such
// as a refused PIN, as distinct from -1 when the command could not be sent.
constexpr int kBusy = 2;
constexpr int kRejected = -2;
} // namespace

// The reply is cleared first so a reused string starts empty before ModemCmd fills it.
int USBModem::SendQuery(const std::string &cmd, std::string &reply) {
    reply.clear();
    return ModemCmd(cmd, reply);
}

// Refreshes simStatus_ unless busy; while busy the last status is mapped instead. The result is 1
// for ready, 0 for PIN or PUK locked, 2 for busy or error, and -1 otherwise. A send failure or a
// missing atif_ makes the status UNDETERMINED, which maps to -1.
int USBModem::UpdateSIMStatus() {
    if (!busy_) {
        std::string reply;
        if (!atif_ || SendQuery(atif_->GetATCommandQuarySIMStatus(), reply) != 0) {
            simStatus_ = SIM_STATUS_UNDETERMINED;
        } else {
            simStatus_ = atif_->ParseRetStringQuarySIMStatus(reply);
        }
    }
    switch (simStatus_) {
    case SIM_STATUS_READY:
        return 1;
    case SIM_STATUS_PIN:
    case SIM_STATUS_PUK:
        return 0;
    case SIM_STATUS_BUSY:
    case SIM_STATUS_ERROR:
        return 2;
    default:
        TLIBC_LOG_ERR("error on getting PIN status");
        return -1;
    }
}

// Refreshes the status, then maps it to a text. Any unknown status is reported as "no_sim" with
// err set.
std::string USBModem::GetPINStatus(bool &err) {
    UpdateSIMStatus();
    switch (simStatus_) {
    case SIM_STATUS_READY:
        return "ready";
    case SIM_STATUS_PIN:
        return "pin_protect";
    case SIM_STATUS_PUK:
        return "puk_protect";
    case SIM_STATUS_BUSY:
    case SIM_STATUS_ERROR:
        return "no_sim";
    default:
        TLIBC_LOG_ERR("error value on PINStatus, %d", simStatus_);
        err = true;
        return "no_sim";
    }
}

// Checks only the cached status and sends no query. A status outside the enum span
// SIM_STATUS_READY to SIM_STATUS_PUK also sets err.
bool USBModem::IsPINReady(bool &err) {
    if (simStatus_ == SIM_STATUS_READY) {
        return true;
    }
    if (simStatus_ < SIM_STATUS_READY || simStatus_ > SIM_STATUS_PUK) {
        TLIBC_LOG_ERR("error SIM stats, PIN is not ready");
        err = true;
    }
    return false;
}

// Returns 1 when the PIN lock is on and 0 when it is off, and also 0 while busy. It returns -1
// when the send fails or the reply matches none of the patterns.
int USBModem::GetPINEnable() {
    if (busy_) {
        return 0;
    }
    std::string cmd = atif_ ? atif_->GetATCommandGetPINEnable() : std::string();
    std::string reply;
    if (SendQuery(cmd, reply) != 0) {
        TLIBC_LOG_ERR("error on modem cmd %s", cmd.c_str());
        return -1;
    }
    if (reply.find("+CLCK: 1") != std::string::npos) {
        return 1;
    }
    if (reply.find("+CLCK: 0") != std::string::npos) {
        return 0;
    }
    // A SIM that still asks for its PIN is counted as having the lock enabled.
    if (reply.find("+CME ERROR: SIM PIN required") != std::string::npos) {
        return 1;
    }
    return -1;
}

int USBModem::PINGetEnableProtection() {
    return GetPINEnable();
}

// The PIN format is checked before the busy check, so bad input is refused even during a dial-up.
int USBModem::ChangePINEnable(const std::string &pin, bool enable) {
    if (!IsSIMCode(pin)) {
        TLIBC_LOG_ERR("PIN refused: 4 to 8 digits expected");
        return -1;
    }
    if (busy_) {
        return kBusy;
    }
    bool err = false;
    if (!IsPINReady(err)) {
        TLIBC_LOG_ERR("Cannot change enable when SIM is not ready");
        return -1;
    }
    int current = GetPINEnable();
    if (current < 0) {
        TLIBC_LOG_ERR("error on getting current PIN enable setting");
        return -1;
    }
    // No command is sent when the lock already matches, e.g. enable=true with current 1 returns 0
    // and the PIN is never sent.
    if (current == (enable ? 1 : 0)) {
        return 0;
    }
    std::string reply;
    if (SendQuery(atif_->GetATCommandChangePINEnable(enable ? "1" : "0", pin), reply) != 0) {
        TLIBC_LOG_ERR("error on modem cmd: enable pin protection");
        return -1;
    }
    if (atif_->ParseRetStringIsOK(reply) != 0) {
        TLIBC_LOG_ERR("error on enable PIN protection, ret: %s", reply.c_str());
        return kRejected;
    }
    return 0;
}

int USBModem::ChangePIN(const std::string &oldpin, const std::string &newpin) {
    if (busy_) {
        return kBusy;
    }
    bool err = false;
    if (!IsPINReady(err)) {
        TLIBC_LOG_ERR("Cannot change PIN when SIM is not ready");
        return -1;
    }
    if (oldpin.empty() || newpin.empty()) {
        TLIBC_LOG_ERR("error on change pin: input args should not be null");
        return -1;
    }
    if (!IsSIMCode(oldpin) || !IsSIMCode(newpin)) {
        TLIBC_LOG_ERR("PIN refused: 4 to 8 digits expected");
        return -1;
    }
    std::string reply;
    if (SendQuery(atif_->GetATCommandChangePINCode(oldpin, newpin), reply) != 0) {
        TLIBC_LOG_ERR("error on modem cmd: change pin");
        return -1;
    }
    // An answer other than OK gives kRejected, so callers can tell a refused PIN apart from a
    // failed send.
    if (atif_->ParseRetStringIsOK(reply) != 0) {
        TLIBC_LOG_ERR("error on changing PIN, ret: %s", reply.c_str());
        return kRejected;
    }
    return 0;
}

// First sets the lock with the old PIN. Only if that succeeds and newpin is not empty does it
// change the PIN with the same old PIN. The status is refreshed on every path so the caller sees
// the SIM's state afterwards.
int USBModem::PINSet(const std::string &pin, const std::string &newpin, bool enable) {
    newPlugIn_ = false;
    int result = ChangePINEnable(pin, enable);
    if (result != 0) {
        TLIBC_LOG_ERR("failed on PIN enable");
    } else if (!newpin.empty()) {
        result = ChangePIN(pin, newpin);
        if (result != 0) {
            TLIBC_LOG_ERR("failed on change PIN");
        }
    }
    UpdateSIMStatus();
    return result;
}

// result starts as kBusy and keeps that value when busy. A SIM that already reports READY returns
// 0 without the PIN being sent.
int USBModem::PINUnlock(const std::string &pin) {
    newPlugIn_ = false;
    if (!IsSIMCode(pin)) {
        TLIBC_LOG_ERR("PIN refused: 4 to 8 digits expected");
        return -1;
    }
    int result = kBusy;
    if (!busy_) {
        std::string reply;
        if (!atif_ || SendQuery(atif_->GetATCommandQuarySIMStatus(), reply) != 0) {
            TLIBC_LOG_ERR("error on checking PIN stats, ret: %s", reply.c_str());
            result = -1;
        } else if (reply.find("+CPIN: READY") != std::string::npos) {
            result = 0;
        } else if (SendQuery(atif_->GetATCommandSetSIMPIN(pin), reply) != 0) {
            TLIBC_LOG_ERR("error on entering PIN, ret: %s", reply.c_str());
            result = -1;
        } else if (atif_->ParseRetStringIsOK(reply) != 0) {
            TLIBC_LOG_ERR("Cannot find OK in respond of PIN unlock, ret: %s", reply.c_str());
            result = kRejected;
        } else {
            result = 0;
        }
    }
    // Runs after every outcome except a refused PIN format, so simStatus_ follows the unlock
    // attempt.
    UpdateSIMStatus();
    return result;
}

// Works only from the cached PUK status. When the status is wrong it returns -1 before the status
// refresh at the end.
int USBModem::ChangePINWithPUK(const std::string &puk, const std::string &newpin) {
    newPlugIn_ = false;
    if (!IsSIMCode(puk) || !IsSIMCode(newpin)) {
        TLIBC_LOG_ERR("PUK or PIN refused: 4 to 8 digits expected");
        return -1;
    }
    int result = kBusy;
    if (!busy_) {
        std::string reply;
        if (simStatus_ != SIM_STATUS_PUK) {
            TLIBC_LOG_ERR("Cannot set PUK at this SIM stat");
            return -1;
        }
        if (SendQuery(atif_->GetATCommandSetSIMPUK(puk, newpin), reply) != 0) {
            TLIBC_LOG_ERR("error on modem cmd: change pin with puk");
            result = -1;
        } else if (atif_->ParseRetStringIsOK(reply) != 0) {
            TLIBC_LOG_ERR("error on changing pin with puk, ret: %s", reply.c_str());
            result = kRejected;
        } else {
            result = 0;
        }
    }
    UpdateSIMStatus();
    return result;
}

int USBModem::PUKSet(const std::string &puk, const std::string &newpin) {
    return ChangePINWithPUK(puk, newpin);
}

// cached refers to the PIN or the PUK counter. It is returned unchanged when busy, when there is
// no SIM, when the status is undetermined or when there is no atif_. A failure returns -1 and
// keeps the cached count, and a field that is not a number becomes 0.
int USBModem::RemainAttempt(bool pin) {
    int &cached = pin ? pinAttempt_ : pukAttempt_;
    if (busy_ || simStatus_ == SIM_STATUS_BUSY || simStatus_ == SIM_STATUS_ERROR ||
        simStatus_ == SIM_STATUS_UNDETERMINED || !atif_) {
        return cached;
    }
    std::string cmd = atif_->GetATCommandPINPUKAttempt();
    std::string reply;
    if (SendQuery(cmd, reply) != 0) {
        TLIBC_LOG_ERR("error on sending commmand %s", cmd.c_str());
        return -1;
    }
    std::string field;
    int parsed = pin ? atif_->ParseRetStringPINRemainAttempt(reply, field)
                     : atif_->ParseRetStringPUKRemainAttempt(reply, field);
    if (parsed != 0) {
        TLIBC_LOG_ERR("error on parsing AT command ret string: %s", reply.c_str());
        return -1;
    }
    cached = std::atoi(field.c_str());
    return cached;
}

int USBModem::PINGetAttemptRemain() {
    return RemainAttempt(true);
}

int USBModem::PUKGetAttemptRemain() {
    return RemainAttempt(false);
}

} // namespace tarnwireless::usbmodem_lib
