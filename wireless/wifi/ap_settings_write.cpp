// TARNWirelessSetAPConfig: writes the access point settings of one adapter model.
#include "tarnwireless/wifi_ap.h"

#include "ap_settings_keys.h"
#include "fixed_text.h"
#include "unique_fd.h"

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using tarnwireless::wifi::FieldText;
using tarnwireless::wifi::FitsOneLine;
using tarnwireless::wifi::KeyBinding;

constexpr const char *kFile = TARN_WIRELESS_AP_CONF_FILE;
// Each key is written tab-indented under its section header.
constexpr const char *kLineFormat = "\t%s=%s\n";

// Each character is passed to tolower as unsigned char, since a negative char value is undefined
// there.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/* A hash being filled: the fill may move it, so the block is freed wherever it ends up. */
struct HashBlock {
    explicit HashBlock(PTLIBSZHASH block) : p(block) {}
    PTLIBSZHASH p;
    // A copy would free the same block twice.
    HashBlock(const HashBlock &) = delete;
    HashBlock &operator=(const HashBlock &) = delete;
    ~HashBlock() { TLIBCSzHashFree(p); }
};

// Unknown means the file could not be read; the caller then aborts instead of risking a second
// copy of the section.
enum class SectionState { Present, Absent, Unknown };

/* Whether a line of the file holds "[section]", letter case aside. */
SectionState FindSection(const std::string &section) {
    std::ifstream in(kFile);
    if (!in) {
        return SectionState::Unknown;
    }
    // A substring match on lowercased lines. "[abc]" anywhere in a line, inside a value too,
    // counts as present for section "ABC".
    const std::string wanted = "[" + Lowered(section) + "]";
    for (std::string line; std::getline(in, line);) {
        if (Lowered(line).find(wanted) != std::string::npos) {
            return SectionState::Present;
        }
    }
    // A read error gives Unknown; reaching the end of the file gives Absent.
    return in.bad() ? SectionState::Unknown : SectionState::Absent;
}

/* Creates the empty settings file, private from the start and never through a link. */
bool CreateSettingsFile() {
    // O_EXCL fails if the file appeared after the existence check, and the write then fails. The
    // close result is checked too.
    tarnsdk::UniqueFd fd(open(kFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd && fd.close() == 0;
}

/* A section name that can stand in a "[name]" header line. */
bool IsSectionName(const std::string &name) {
    // A bracket would break the "[name]" header line.
    return !name.empty() && FitsOneLine(name) && name.find_first_of("[]") == std::string::npos;
}

// Every value must pass FitsOneLine before it enters the hash; one refusal fails the whole write.
bool Put(PTLIBSZHASH *ppHash, const std::string &key, const std::string &value) {
    return FitsOneLine(value) && TLIBCSzHashSetValue(ppHash, key.c_str(), value.c_str()) >= 0;
}

bool PutKeys(PTLIBSZHASH *ppHash, const std::vector<KeyBinding> &keys) {
    for (const KeyBinding &binding : keys) {
        // strnlen bounds the read by the field size, so a text field without a terminating NUL is
        // still read correctly.
        const std::string value =
            binding.number != nullptr
                ? std::to_string(*binding.number)
                : std::string(binding.text, strnlen(binding.text, binding.size));
        if (!Put(ppHash, binding.key, value)) {
            return false;
        }
    }
    return true;
}

/* The keys of an enabled access point; false on a refused encryption or value. */
bool PutEnabledKeys(PTLIBSZHASH *ppHash, TARN_WIRELESS_AP_CONF &conf) {
    TARN_HOSTAP_CONF &radio = conf.radio;
    // The main network may use any encryption from NONE to WPA_EAP.
    if (radio.encryption < TARN_AP_ENC_NONE || radio.encryption > TARN_AP_ENC_WPA_EAP) {
        TLIBC_LOG_ERR("Wrong encryption");
        return false;
    }
    // Checked before the range test so that a guest EAP setting gets its own message.
    if (radio.guestEncryption == TARN_AP_ENC_WPA_EAP) {
        TLIBC_LOG_ERR("Guest Network does not have EAP encryption");
        return false;
    }
    if (radio.guestEncryption < TARN_AP_ENC_NONE || radio.guestEncryption > TARN_AP_ENC_WPA_EAP) {
        TLIBC_LOG_ERR("Wrong encryption");
        return false;
    }
    // Order: plain keys, main security, "bssid" from the guest BSSID field, then guest security.
    // The first refused value stops the rest.
    return PutKeys(ppHash, tarnwireless::wifi::PlainKeys(conf)) &&
           PutKeys(ppHash,
                   tarnwireless::wifi::SecurityKeys(radio.security, radio.encryption, "")) &&
           Put(ppHash, "bssid", FieldText(radio.szGuestBssid)) &&
           PutKeys(ppHash, tarnwireless::wifi::SecurityKeys(radio.guestSecurity,
                                                            radio.guestEncryption, "guest_net_"));
}

} // namespace

extern "C" int TARNWirelessSetAPConfig(const TARN_WIRELESS_AP_CONF *pConf) {
    if (pConf == nullptr) {
        TLIBC_LOG_ERR("Bad parameters");
        return 0;
    }
    // A local copy is made because the key tables need a mutable record; the caller's record is
    // never changed.
    TARN_WIRELESS_AP_CONF conf = *pConf;
    const std::string section = FieldText(conf.szSectionName);
    if (!IsSectionName(section)) {
        TLIBC_LOG_ERR("Bad parameters");
        return 0;
    }
    HashBlock hash(TLIBCSzHashAlloc(1024));
    if (hash.p == nullptr) {
        TLIBC_LOG_ERR("Failed to alloc memory");
        return 0;
    }
    const bool enabled = conf.enable != 0;
    if (!Put(&hash.p, "enable", enabled ? "yes" : "no") ||
        !Put(&hash.p, "unblock", conf.unblock != 0 ? "yes" : "no") ||
        (enabled && !PutEnabledKeys(&hash.p, conf))) {
        return 0;
    }

    // An existing file is scanned for the section, and a missing one is created empty before any
    // write.
    SectionState state = SectionState::Absent;
    if (TLIBCFileExist(kFile) == 1) {
        state = FindSection(section);
        if (state == SectionState::Unknown) {
            TLIBC_LOG_ERR("Failed to execute command");
            return 0;
        }
    } else if (!CreateSettingsFile()) {
        TLIBC_LOG_ERR("Failed to touch %s", kFile);
        return 0;
    }

    // When disabled, only "enable=no" is set in the section; the hash built above is not written,
    // and the section's other keys stay as they were.
    if (!enabled) {
        if (TLIBCFileSetSectionValue(kFile, section.c_str(), "enable", "no", kLineFormat) < 0) {
            TLIBC_LOG_ERR("Failed to set key[%s] of sec[%s] in file[%s].", "enable",
                          section.c_str(), kFile);
            return 0;
        }
        return 1;
    }
    // A present section is replaced by the hash, with the same name given as old and new; an
    // absent one is appended.
    if (state == SectionState::Present) {
        if (TLIBCFileSetSection(kFile, section.c_str(), section.c_str(), hash.p, kLineFormat) !=
            1) {
            TLIBC_LOG_ERR("Failed to set section: %s from %s, errno=0x%X", section.c_str(), kFile,
                          TLIBCErrGet());
            return 0;
        }
    } else if (TLIBCFileAddSection(kFile, section.c_str(), hash.p, kLineFormat) != 1) {
        TLIBC_LOG_ERR("Failed to add section: %s from %s, errno=0x%X", section.c_str(), kFile,
                      TLIBCErrGet());
        return 0;
    }
    // 1 on success; every failure above returns 0.
    return 1;
}
