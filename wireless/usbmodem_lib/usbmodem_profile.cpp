// The per-SIM profile "/var/lib/usbmodem/usbmodem.profile.<IMSI>" and the location lookup in
// the operator list. Values that reach an AT line or the dialer are checked when stored.
#include <cerrno>
#include <fstream>
#include <json/json.h>
#include <sys/stat.h>

#include "dial_settings.h"
#include "input_rules.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "tarnwireless/usbmodem.h"
#include "tarnwireless/usbmodem_atif.h"

namespace tarnwireless::usbmodem_lib {

namespace {

// Table size handed to TLIBCSzHashAlloc for the hash that holds the reset profile's entries.
constexpr int kHashSize = 1024;
// Size of the zeroed buffer that GetProfileWithKey reads one value into, so longer values come
// back cut to fit.
constexpr int kValueSize = 1024;

// Owns one string hash handle for the life of a scope: it is allocated on construction and freed
// on every return path of ResetProfile. Copying is deleted so the handle is freed exactly once.
// The allocation can yield null, so the holder must check it before use.
struct Hash {
    PTLIBSZHASH hash = TLIBCSzHashAlloc(kHashSize);
    Hash() = default;
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;
    ~Hash() { TLIBCSzHashFree(hash); }
};

} // namespace

// The path is built from the IMSI that GetIMSI returns and is empty when GetIMSI reports an error
// or the IMSI is not all digits. For example, IMSI 001010123456789 gives kUsbModemDir +
// "/usbmodem.profile.001010123456789".
std::string USBModem::ProfilePathForIMSI() {
    bool err = false;
    std::string imsi = GetIMSI(err);
    if (err || !IsDigits(imsi)) {
        return "";
    }
    return kUsbModemDir + "/usbmodem.profile." + imsi;
}

// Rebuilds the profile from scratch: it removes any old file, creates an empty one and writes a
// single section of defaults. It also stores the path in profilePath_, which InitProfile and the
// setters reuse.
int USBModem::ResetProfile() {
    profilePath_ = ProfilePathForIMSI();
    if (profilePath_.empty()) {
        return -1;
    }
    // An already existing directory (EEXIST) is accepted; any other mkdir failure stops the reset
    // before the file is touched.
    if (mkdir(kUsbModemDir.c_str(), 0775) != 0 && errno != EEXIST) {
        TLIBC_LOG_ERR("Error on reset profile: makedir %s failed", kUsbModemDir.c_str());
        return -1;
    }
    // The unlink result is ignored because a missing file is fine. A failed touch is only logged,
    // and the section write below then reports the failure.
    unlink(profilePath_.c_str());
    if (TLIBCFileTouch(profilePath_.c_str()) != 0) {
        TLIBC_LOG_ERR("Error on reset profile: touch profile %s", profilePath_.c_str());
    }
    Hash values;
    if (values.hash == nullptr) {
        TLIBC_LOG_ERR("Error on reset profile: hash alloc");
        return -1;
    }
    // err is not checked after the default queries: the profile takes whatever ISP, APN and
    // location come back, which may be empty or a cached value.
    bool err = false;
    std::string credential = PlaceholderCredential();
    std::string isp = GetDefaultISP(err);
    std::string apn = GetDefaultAPN(err);
    // The modem's APN goes into the profile and on into dial lines, so an APN that fails
    // IsSafeDialValue is stored as empty.
    if (!IsSafeDialValue(apn)) {
        apn.clear();
    }
    std::string location = GetDefaultLocation(err);
    // The isp entry joins ISP and APN when both are set, e.g. "Op" and "internet" give "Op -
    // internet"; if either is empty it is the ISP alone. imsi_ was filled by the GetIMSI call
    // inside ProfilePathForIMSI.
    const std::pair<const char *, std::string> entries[] = {
        {"number", "*99#"},
        {"user", credential},
        {"pass", credential},
        {"IMSI", imsi_},
        {"default_gw", "false"},
        {"location", location},
        {"isp", !isp.empty() && !apn.empty() ? isp + " - " + apn : isp},
        {"apn", apn},
    };
    for (const auto &[key, value] : entries) {
        // The hash is passed by address so the call can replace the handle. On failure the
        // function returns and Hash frees whatever handle it holds.
        if (TLIBCSzHashSetValue(&values.hash, key, value.c_str()) < 0) {
            TLIBC_LOG_ERR("Error on reset profile: hash alloc");
            return -1;
        }
    }
    // The Get and Set calls below use the same section name and line format, so they find the keys
    // written here.
    if (TLIBCFileAddSection(profilePath_.c_str(), kProfileSection, values.hash,
                            kProfileLineFormat) < 0) {
        TLIBC_LOG_ERR("Error on reset profile: section %s in profile %s", kProfileSection,
                      profilePath_.c_str());
        return -1;
    }
    return 0;
}

int USBModem::SetProfileToDefault() {
    return ResetProfile();
}

// The path is only resolved when it is still empty; after that the cached profilePath_ is reused,
// and only ResetProfile recomputes it.
int USBModem::InitProfile() {
    if (profilePath_.empty()) {
        profilePath_ = ProfilePathForIMSI();
        if (profilePath_.empty()) {
            return -1;
        }
    }
    // A reset happens only when TLIBCFileExist does not return 1, so an existing profile keeps its
    // values.
    if (TLIBCFileExist(profilePath_.c_str()) != 1 && ResetProfile() != 0) {
        TLIBC_LOG_ERR("Error on init profile: reset %s", profilePath_.c_str());
        return -1;
    }
    // chmod runs on every call, so the file that holds user and pass is left owner-only whatever
    // mode the touch created it with.
    if (chmod(profilePath_.c_str(), 0600) != 0) {
        TLIBC_LOG_ERR("Failed to chmod for file [%s]", profilePath_.c_str());
        return -1;
    }
    return 0;
}

// Validation comes before InitProfile, so a refused value never causes a profile to be created.
int USBModem::SetProfileWithKey(const std::string &key, const std::string &value) {
    if (!IsSafeDialValue(value)) {
        // The value lands in a "key=value" line and, for most keys, in an AT line or a dialer
        // argument: no line breaks, quotes or control characters.
        TLIBC_LOG_ERR("refused value of key %s", key.c_str());
        return -1;
    }
    if (InitProfile() != 0) {
        TLIBC_LOG_ERR("failed on init profile");
        return -1;
    }
    if (TLIBCFileSetSectionValue(profilePath_.c_str(), kProfileSection, key.c_str(), value.c_str(),
                                 kProfileLineFormat) < 0) {
        TLIBC_LOG_ERR("failed on get key value %s", key.c_str());
        return -1;
    }
    return 0;
}

// BUSY and ERROR return "" without setting err. Any other status outside the enum span READY to
// ERROR is logged and flags err, but the file is still read.
std::string USBModem::GetProfileWithKey(const std::string &key, bool &err) {
    if (simStatus_ == SIM_STATUS_BUSY || simStatus_ == SIM_STATUS_ERROR) {
        return "";
    }
    if (simStatus_ < SIM_STATUS_READY || simStatus_ > SIM_STATUS_ERROR) {
        TLIBC_LOG_ERR("sim status is busy or error, cannot get key %s", key.c_str());
        err = true;
    }
    // Zero-filled so the buffer holds a terminated string even if nothing is copied into it.
    char value[kValueSize] = {};
    // InitProfile can create a default profile, so even a read may write the file.
    if (InitProfile() != 0 || TLIBCFileGetSectionValue(profilePath_.c_str(), kProfileSection,
                                                       key.c_str(), value, sizeof value) < 0) {
        TLIBC_LOG_ERR("failed on get key value %s", key.c_str());
        err = true;
        return "";
    }
    return value;
}

// Each setter goes through SetProfileWithKey's value check, and its key must match a key that
// ResetProfile writes.
int USBModem::SetProfileAPN(const std::string &value) {
    return SetProfileWithKey("apn", value);
}
int USBModem::SetProfilePhone(const std::string &value) {
    return SetProfileWithKey("number", value);
}
int USBModem::SetProfileUsername(const std::string &value) {
    return SetProfileWithKey("user", value);
}
int USBModem::SetProfilePassword(const std::string &value) {
    return SetProfileWithKey("pass", value);
}
int USBModem::SetProfileLocation(const std::string &value) {
    return SetProfileWithKey("location", value);
}
int USBModem::SetProfileISP(const std::string &value) {
    return SetProfileWithKey("isp", value);
}
int USBModem::SetProfileDefaultGW(const std::string &value) {
    return SetProfileWithKey("default_gw", value);
}
std::string USBModem::GetProfileAPN(bool &err) {
    return GetProfileWithKey("apn", err);
}
std::string USBModem::GetProfilePhone(bool &err) {
    return GetProfileWithKey("number", err);
}
std::string USBModem::GetProfileUsername(bool &err) {
    return GetProfileWithKey("user", err);
}
std::string USBModem::GetProfilePassword(bool &err) {
    return GetProfileWithKey("pass", err);
}
std::string USBModem::GetProfileLocation(bool &err) {
    return GetProfileWithKey("location", err);
}
std::string USBModem::GetProfileISP(bool &err) {
    return GetProfileWithKey("isp", err);
}
// Reads the IMSI stored in the profile at its last reset, not the SIM's current IMSI.
std::string USBModem::GetProfileIMSI(bool &err) {
    return GetProfileWithKey("IMSI", err);
}
std::string USBModem::GetProfileDefaultGW(bool &err) {
    return GetProfileWithKey("default_gw", err);
}

// Parses the whole kOperatorList file as JSON. A missing file or a parse error gives false, and
// the parser's error text is dropped.
bool USBModem::ReadAPNData(Json::Value &root) {
    std::ifstream in(kOperatorList, std::ios::binary);
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!in || !Json::parseFromStream(builder, in, &root, &errors)) {
        TLIBC_LOG_ERR("Failed to parse json file [%s]", kOperatorList.c_str());
        return false;
    }
    return true;
}

// Maps the current ISP to a location id. It takes the first array element whose "isp" array holds
// an object whose "name" equals the ISP. For example, [{"id":"X","isp":[{"name":"Op"}]}] with ISP
// "Op" gives "X".
std::string USBModem::GetDefaultLocation(bool &err) {
    bool ispErr = false;
    std::string isp = GetDefaultISP(ispErr);
    // Having no ISP leaves err unchanged and returns "".
    if (ispErr || isp.empty()) {
        TLIBC_LOG_ERR("No ISP");
        return "";
    }
    Json::Value root;
    if (!ReadAPNData(root)) {
        err = true;
        TLIBC_LOG_ERR("Failed to read APN data");
        return "";
    }
    // err is cleared once the file parses. A root that is not an array, or no match at all,
    // returns "" with no error.
    err = false;
    if (!root.isArray()) {
        return "";
    }
    for (const Json::Value &location : root) {
        // Malformed entries are skipped rather than ending the search.
        if (!location.isObject() || !location["id"].isString() || !location.isMember("isp") ||
            !location["isp"].isArray()) {
            continue;
        }
        for (const Json::Value &entry : location["isp"]) {
            if (entry.isObject() && entry["name"].isString() && entry["name"].asString() == isp) {
                return location["id"].asString();
            }
        }
    }
    return "";
}

} // namespace tarnwireless::usbmodem_lib
