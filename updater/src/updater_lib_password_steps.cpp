// Stored passwords of outside services (notification mail, SMS gateway, dynamic DNS): from
// clear text and older stored forms to the current one. No password, clear or stored, is ever
// logged.
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "szlist_block.h"
#include "tarnsdk/crypt.h"
#include "tarnsdk/ddns.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/section.h"
#include "updater_lib_migration_steps.h"
#include "updater_lib_settings.h"

namespace {

constexpr const char *kSmsConf = "/usr/tarn/etc/tarnsms.conf";
constexpr const char *kSmsSection = "tarnsms";
constexpr size_t kPasswordBuffer = 4096;
constexpr size_t kDdnsStoredBuffer = 173;
// The stored form of releases before build 2205.
constexpr size_t kOldFormBuffer = 3072;

/* A zero-filled buffer for secrets, wiped again when it goes away. */
class SecretBuffer {
  public:
    explicit SecretBuffer(size_t cb) : data_(new (std::nothrow) char[cb]()), cb_(cb) {}
    SecretBuffer(const SecretBuffer &) = delete;
    SecretBuffer &operator=(const SecretBuffer &) = delete;
    ~SecretBuffer() {
        if (data_) {
            explicit_bzero(data_.get(), cb_);
        }
    }
    explicit operator bool() const { return data_ != nullptr; }
    char *get() { return data_.get(); }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(data_.get()); }
    size_t size() const { return cb_; }

  private:
    std::unique_ptr<char[]> data_;
    size_t cb_;
};

/* An older stored value (Base64 of the cipher output, read up to its first zero byte) in the
 * current stored form, into szStored. 0, or -1 after logging the failed stage. */
int restore_and_store(const char *szOld, SecretBuffer &stored) {
    const size_t length = std::strlen(szOld);
    SecretBuffer decoded(length + 1);
    SecretBuffer clear(kPasswordBuffer);
    if (!decoded || !clear) {
        TLIBC_LOG_ERR("Out of memory");
        return -1;
    }
    size_t cbDecoded = length;
    if (TARNEncodingBase64Decode(szOld, length, decoded.bytes(), &cbDecoded) != 1) {
        TLIBC_LOG_ERR("TARNEncodingBase64Decode failed");
        return -1;
    }
    // The buffer is one byte longer than the decoded text: the cipher text ends at a zero.
    if (TARNStrCrypt(decoded.get(), clear.get(), clear.size()) != 0 ||
        TLIBCryptSzEncrypt(clear.get(), stored.get(), stored.size()) == nullptr) {
        TLIBC_LOG_ERR("TLIBCryptSzEncrypt failed");
        return -1;
    }
    return 0;
}

bool read_ddns_password(const char *szSection, SecretBuffer &value) {
    return TLIBCFileGetSectionValue(TARN_DDNS_CONF, szSection, "passwd", value.get(),
                                    static_cast<int>(value.size())) == 0;
}

} // namespace

extern "C" int UpdateEventPassCrypted(void) {
    SecretBuffer clear(kPasswordBuffer - 1);
    SecretBuffer cipher(kPasswordBuffer - 1);
    SecretBuffer stored(kOldFormBuffer);
    if (!clear || !cipher || !stored) {
        TLIBC_LOG_ERR("Out of memory");
        return -1;
    }
    if (TLIBCFileGetKeyValue(kInfoConf, "eventpass", clear.get(), static_cast<int>(clear.size()),
                             0) <= 0) {
        return 0;
    }
    if (TARNStrCrypt(clear.get(), cipher.get(), cipher.size()) != 0 ||
        TARNEncodingBase64EncodeToZero(cipher.bytes(), stored.get(), stored.size()) < 0) {
        TLIBC_LOG_ERR("TARNEncodingBase64Encode failed");
        return -1;
    }
    if (TLIBCFileSetKeyValue(kInfoConf, "eventpasscrypted", stored.get(), kInfoLineFormat) < 0) {
        TLIBC_LOG_ERR("TLIBCFileSetKeyValue failed");
        return -1;
    }
    if (TLIBCFileRemoveKey(kInfoConf, "eventpass") < 0) {
        TLIBC_LOG_ERR("TLIBCFileRemoveKey failed");
        return -1;
    }
    return 0;
}

extern "C" int UpdateEventPasswd(void) {
    SecretBuffer old(kPasswordBuffer);
    SecretBuffer stored(kPasswordBuffer);
    if (!old || !stored) {
        TLIBC_LOG_ERR("Out of memory");
        return -1;
    }
    if (TLIBCFileGetKeyValue(kInfoConf, "eventpasscrypted", old.get(), static_cast<int>(old.size()),
                             0) <= 0) {
        return 0;
    }
    if (restore_and_store(old.get(), stored) != 0) {
        return -1;
    }
    if (TLIBCFileSetKeyValue(kInfoConf, "eventpasscrypted", stored.get(), kInfoLineFormat) < 0) {
        TLIBC_LOG_ERR("TLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}

extern "C" int UpdateSMSPasswd(void) {
    SecretBuffer old(kPasswordBuffer - 1);
    SecretBuffer stored(kPasswordBuffer - 1);
    if (!old || !stored) {
        TLIBC_LOG_ERR("Out of memory");
        return -1;
    }
    if (TLIBCFileGetSectionValue(kSmsConf, kSmsSection, "passwd", old.get(),
                                 static_cast<int>(old.size())) != 0) {
        return 0;
    }
    if (restore_and_store(old.get(), stored) != 0) {
        return -1;
    }
    if (TLIBCFileSetSectionValue(kSmsConf, kSmsSection, "passwd", stored.get(), kInfoLineFormat) <
        0) {
        TLIBC_LOG_ERR("TLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}

extern "C" int UpdateDDNSPasswd(void) {
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(0));
    if (sections.get() == nullptr || TARNDDNSEnumSection(sections.address()) <= 0) {
        return 0;
    }
    // A section name that appears twice is converted once: its value must not be enciphered
    // a second time.
    std::set<std::string> done;
    for (uint32_t i = 0; i < sections.get()->nItem; ++i) {
        const char *szSection = TLIBCSzListGet(sections.get(), static_cast<int>(i));
        if (szSection == nullptr || !done.insert(szSection).second) {
            continue;
        }
        SecretBuffer clear(kDdnsStoredBuffer);
        SecretBuffer stored(kDdnsStoredBuffer);
        if (clear && stored && read_ddns_password(szSection, clear) &&
            TLIBCryptSzEncrypt(clear.get(), stored.get(), stored.size()) != nullptr) {
            TLIBCFileSetSectionValue(TARN_DDNS_CONF, szSection, "passwd", stored.get(),
                                     kTabEntryFormat);
        }
    }
    return 0;
}
