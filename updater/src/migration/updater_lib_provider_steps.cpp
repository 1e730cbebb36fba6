// Outside providers that were renamed or withdrawn: the DNSPod dynamic DNS accounts move to the
// provider's new name, and the withdrawn Orange SMS gateway gives way to the default one.
#include <string_view>
#include <syslog.h>

#include "tarnsdk/error.h"
#include "tarnsdk/section.h"
#include "updater_lib_hash.h"
#include "updater_lib_later_steps.h"
#include "updater_lib_settings.h"

namespace {

constexpr const char *kDdnsConf = "/etc/ddns.conf";
constexpr const char *kDnsPodNew = "DNSPod.cn";
constexpr const char *kDnsPodOld = "DNSPod.com";
constexpr int kSectionHashSize = 1024;

constexpr const char *kSmsConf = "/usr/tarn/etc/tarnsms.conf";
constexpr const char *kSmsSection = "tarnsms";
constexpr const char *kWithdrawnSmsProvider = "Orange";
constexpr const char *kQuotedTabEntryFormat = "\t%s=\"%s\"\n";
constexpr int kSmsServerMax = 64;

struct SmsSetting {
    const char *szKey;
    const char *szValue;
};
// In this order: the gateway is off before its account changes.
constexpr SmsSetting kDefaultSmsProvider[] = {
    {"sms_enable", "no"},
    {"server", "clickatell"},
    {"user", ""},
    {"passwd", ""},
};

/* A new hash; logs when there is no memory. */
bool alloc_hash(tarnsdk::SzHashOwner &hash) {
    hash.reset(TLIBCSzHashAlloc(kSectionHashSize));
    if (!hash) {
        TLIBC_LOG_ERR("Out of memory");
        return false;
    }
    return true;
}

} // namespace

// The accounts are copied under the new name before the old section goes, so a failure leaves
// them under the old name.
extern "C" int UpdateDDNSConfDNSPod(void) {
    tarnsdk::SzHashOwner current;
    tarnsdk::SzHashOwner old;
    if (!alloc_hash(current) || !alloc_hash(old)) {
        return 0;
    }
    if (updt_read_section(kDdnsConf, kDnsPodNew, current) > 0 ||
        updt_read_section(kDdnsConf, kDnsPodOld, old) <= 0) {
        return 0;
    }
    if (updt_set_hash_value(old, "provider", kDnsPodNew) < 0) {
        syslog(LOG_ERR, "[%s (%s:%d)] Failed to set hash for name %s\n", __func__, __FILE_NAME__,
               __LINE__, "provider");
        return 0;
    }
    if (TLIBCFileAddSection(kDdnsConf, kDnsPodNew, old.get(), kTabEntryFormat) != 1) {
        syslog(LOG_INFO, "%s:%d UpdateDDNSConfDNSPod for DNSPod.cn Failed\n", __FILE_NAME__,
               __LINE__);
        return 0;
    }
    TLIBCFileRemoveSection(kDdnsConf, kDnsPodOld);
    syslog(LOG_INFO, "%s:%d UpdateDDNSConfDNSPod for DNSPod.cn Success\n", __FILE_NAME__, __LINE__);
    return 0;
}

extern "C" int UpdateSMSProvider(void) {
    if (TLIBCFileRemoveSection(kSmsConf, kWithdrawnSmsProvider) < 0) {
        TLIBC_LOG_ERR("Failed to remove section [%s] from %s" TLIBC_ERR_POS_FMT,
                      kWithdrawnSmsProvider, kSmsConf, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    char szServer[kSmsServerMax] = "";
    if (TLIBCFileGetSectionValue(kSmsConf, kSmsSection, "server", szServer, sizeof(szServer)) < 0) {
        TLIBC_LOG_ERR("Failed to get section value [%s] from %s in %s" TLIBC_ERR_POS_FMT, "server",
                      kSmsSection, kSmsConf, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    if (std::string_view(szServer) != kWithdrawnSmsProvider) {
        return 0;
    }
    for (const SmsSetting &setting : kDefaultSmsProvider) {
        if (TLIBCFileSetSectionValue(kSmsConf, kSmsSection, setting.szKey, setting.szValue,
                                     kQuotedTabEntryFormat) < 0) {
            TLIBC_LOG_ERR("Failed to set section value [%s] from %s in %s" TLIBC_ERR_POS_FMT,
                          setting.szKey, kSmsSection, kSmsConf, TLIBC_ERR_POS_ARGS);
            return -1;
        }
    }
    return 0;
}
