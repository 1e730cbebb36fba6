// Radio and network queries: signal, radio function level, unsolicited reports, operator,
// APN, roaming and the identity of SIM and modem. While a dial-up runs they answer from cache.
#include <cstdlib>

#include "input_rules.h"
#include "tarnsdk/error.h"
#include "tarnwireless/usbmodem.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

namespace {
// kBusy is returned by the setters while a dial-up holds the modem, kept apart from -1 for
// failure. RSSI is taken as 0..31, with 99 meaning unknown.
constexpr int kBusy = 2;
constexpr int kRssiMax = 31;
constexpr int kRssiUnknown = 99;
} // namespace

// Returns 0 and leaves rssi_ untouched when busy, when the SIM is not ready or when there is no AT
// interface, so rssi_ keeps its last reading. It returns -1 only if sending or parsing fails. atoi
// turns a field that is not a number into 0.
int USBModem::GetRSSI() {
    if (busy_ || simStatus_ != SIM_STATUS_READY || !atif_) {
        return 0;
    }
    std::string reply;
    std::string field;
    if (SendQuery(atif_->GetATCommandGetRSSI(), reply) != 0 ||
        atif_->ParseRetStringGetRSSI(reply, field) != 0) {
        return -1;
    }
    rssi_ = std::atoi(field.c_str());
    return 0;
}

int USBModem::GetSignalQuality(bool &err) {
    if (simStatus_ != SIM_STATUS_READY) {
        return 0;
    }
    // While busy, GetRSSI succeeds without a query, so the percentage below comes from the cached
    // rssi_.
    int result = GetRSSI();
    if (result != 0) {
        TLIBC_LOG_ERR("error on getting RSSI: %d", result);
        err = true;
        return 0;
    }
    if (rssi_ == kRssiUnknown) {
        return 0;
    }
    if (rssi_ < 0 || rssi_ > kRssiMax) {
        TLIBC_LOG_ERR("returned RSSI %d is not in range %d ~ %d", rssi_, 0, kRssiMax);
        err = true;
        return 0;
    }
    // The result is a percentage using integer division, e.g. RSSI 20 gives 20*100/31 = 64 and
    // RSSI 31 gives 100.
    return rssi_ * 100 / kRssiMax;
}

// The level is first queried. A modem that does not answer that query with OK is taken as not
// supporting it, and the call returns 0 without setting anything.
int USBModem::SetHardwareFuncLvl(const std::string &level) {
    if (busy_) {
        return kBusy;
    }
    std::string reply;
    if (SendQuery(atif_->GetATCommandGetHardwareFuncLvl(), reply) != 0 ||
        atif_->ParseRetStringIsOK(reply) != 0) {
        TLIBC_LOG_ERR("Not support AT+CFUN?, skip setting hardware function lvl");
        return 0;
    }
    // reply can be reused because SendQuery clears it before each command.
    if (SendQuery(atif_->GetATCommandSetHardwareFuncLvl(level), reply) != 0) {
        TLIBC_LOG_ERR("error on modem cmd: AT+CFUN=%s", level.c_str());
        return -1;
    }
    if (atif_->ParseRetStringIsOK(reply) != 0) {
        TLIBC_LOG_ERR("error on setting hardware function lvl, ret: %s", reply.c_str());
        return -1;
    }
    return 0;
}

// Reads the current setting first and sends a change only when it differs; an unsupported query
// counts as success.
int USBModem::SetUnsolicitedReports(bool on) {
    if (busy_) {
        return kBusy;
    }
    std::string reply;
    std::string current;
    if (SendQuery(atif_->GetATCommandGetUnsolicitedReports(), reply) != 0 ||
        atif_->ParseRetStringDefaultFormat(reply, current) != 0) {
        TLIBC_LOG_ERR("skip unsolicited reports setting, not supported");
        return 0;
    }
    // The current state is found by looking for the character '1' or '0' anywhere in the raw
    // reply, not in the parsed field.
    if (reply.find(on ? '1' : '0') != std::string::npos) {
        return 0;
    }
    if (SendQuery(atif_->GetATCommandSetUnsolicitedReports(on), reply) != 0) {
        TLIBC_LOG_ERR("error on modem cmd: change unsolicited reports setting");
        return -1;
    }
    if (atif_->ParseRetStringIsOK(reply) != 0) {
        TLIBC_LOG_ERR("error on changing unsolicited reports setting, ret: %s", reply.c_str());
        return -1;
    }
    return 0;
}

// Builds the command through a member pointer on atif_, sends it and parses the reply. On success
// the value overwrites cache; on a send or parse failure err is set and the old cache is kept.
// When busy or when there is no atif_, the cache comes back with err untouched, which is how
// queries answer while a dial-up runs.
const std::string &USBModem::QueryIntoCache(std::string &cache,
                                            std::string (USBModem_ATIF::*command)(),
                                            const ReplyParser &parse, bool &err) {
    if (busy_ || !atif_) {
        return cache;
    }
    std::string cmd = (atif_.get()->*command)();
    std::string reply;
    std::string value;
    if (SendQuery(cmd, reply) != 0) {
        TLIBC_LOG_ERR("error on sending commmand %s", cmd.c_str());
        err = true;
    } else if (!parse(reply, value)) {
        err = true;
    } else {
        cache = value;
    }
    return cache;
}

// When the SIM is not ready, the cached ISP is cleared and returned empty without setting err. The
// APN, by contrast, keeps its cache and sets err.
std::string USBModem::GetDefaultISP(bool &err) {
    if (simStatus_ != SIM_STATUS_READY) {
        isp_.clear();
        return isp_;
    }
    return QueryIntoCache(
        isp_, &USBModem_ATIF::GetATCommandGetDefaultISP,
        [this](const std::string &reply, std::string &value) {
            if (atif_->ParseRetStringDefaultISP(reply, value) == 0) {
                return true;
            }
            TLIBC_LOG_ERR("error on reading ISP, ret: %s", reply.c_str());
            return false;
        },
        err);
}

std::string USBModem::GetDefaultAPN(bool &err) {
    if (simStatus_ != SIM_STATUS_READY) {
        TLIBC_LOG_ERR("cannot get default APN when PIN is not ready");
        err = true;
        return apn_;
    }
    return QueryIntoCache(
        apn_, &USBModem_ATIF::GetATCommandGetDefaultAPN,
        [this](const std::string &reply, std::string &value) {
            if (atif_->ParseRetStringDefaultAPN(reply, value) == 0) {
                return true;
            }
            TLIBC_LOG_ERR("error on reading default APN, ret: %s", reply.c_str());
            return false;
        },
        err);
}

// Returns "false" whenever the network is not connected, without touching the cache or err.
std::string USBModem::GetRoaming(bool &err) {
    if (netStatus_ != NET_STATUS_CONNECTED) {
        return "false";
    }
    return QueryIntoCache(
        roaming_, &USBModem_ATIF::GetATCommandGetRoaming,
        [this](const std::string &reply, std::string &value) {
            if (atif_->ParseRetStringGetRoaming(reply, value) == 0) {
                return true;
            }
            TLIBC_LOG_ERR("error on parsing roaming stats");
            return false;
        },
        err);
}

// When the SIM is not ready the cached IMSI is returned with err set, so ProfilePathForIMSI builds
// no path from it.
std::string USBModem::GetIMSI(bool &err) {
    if (simStatus_ != SIM_STATUS_READY) {
        err = true;
        return imsi_;
    }
    return QueryIntoCache(
        imsi_, &USBModem_ATIF::GetATCommandGetIMSI,
        [this](const std::string &reply, std::string &value) {
            // The IMSI names the profile and log files: only digits are taken.
            if (atif_->ParseRetStringDefaultFormat(reply, value) == 0 && IsDigits(value)) {
                return true;
            }
            TLIBC_LOG_ERR("error on parsing string, ret %s", reply.c_str());
            return false;
        },
        err);
}

// Product and vendor names are queried whatever the SIM status; only a busy modem or a missing
// atif_ falls back to the cache.
std::string USBModem::GetProductName(bool &err) {
    return QueryIntoCache(
        productName_, &USBModem_ATIF::GetATCommandGetProductName,
        [this](const std::string &reply, std::string &value) {
            if (atif_->ParseRetStringDefaultFormat(reply, value) == 0) {
                return true;
            }
            TLIBC_LOG_ERR("error on parsing product name, ret: [%s]", reply.c_str());
            return false;
        },
        err);
}

std::string USBModem::GetVendorName(bool &err) {
    return QueryIntoCache(
        vendorName_, &USBModem_ATIF::GetATCommandGetVendorName,
        [this](const std::string &reply, std::string &value) {
            if (atif_->ParseRetStringDefaultFormat(reply, value) == 0) {
                return true;
            }
            TLIBC_LOG_ERR("error on parsing %s", reply.c_str());
            return false;
        },
        err);
}

} // namespace tarnwireless::usbmodem_lib
