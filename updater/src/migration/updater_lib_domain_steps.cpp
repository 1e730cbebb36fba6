// Windows domain settings: membership on models without domain support, and the domain's name
// server of old releases.
#include <arpa/inet.h>

#include "tarnsdk/dns.h"
#include "tarnsdk/domain.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "updater_lib.h"
#include "updater_lib_settings.h"

namespace {

// Room for any textual IPv6 address: a shorter buffer would silently drop valid servers.
constexpr int kDomainDnsSize = INET6_ADDRSTRLEN;
constexpr int kSettingsLockSeconds = 5;

bool is_domain_member() {
    TARN_WINI wini{};
    if (TARNWINIQuery1(&wini) < 0) {
        TLIBC_LOG_ERR("Failed to WINIQuery1." TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return false;
    }
    return wini.isDomainMember != 0;
}

/* Home folders are a domain feature here; the settings lock keeps the web interface from
 * writing the file at the same time. */
void disable_user_homes() {
    if (TLIBCFileLock(TLIBC_LOCK_TARNINFO | TLIBC_LOCK_EX | TLIBC_LOCK_NB, kSettingsLockSeconds) <
        0) {
        return;
    }
    TLIBCFileSetKeyValue(kInfoConf, "enableduserhome", "no", kInfoLineFormat);
    TLIBCFileUnlock(TLIBC_LOCK_TARNINFO);
}

} // namespace

extern "C" int MigrateCheckDomainConf(void) {
    const bool isSupported = TLIBCConfDefaultIsYes("supportdomain") == 1;
    const bool isMember = is_domain_member();
    if (isSupported || !isMember) {
        // The membership is read again for the message: it shows the file as it is now.
        TLIBC_LOG_ERR("[%s] Skip removing domain config (is_support: %d, is_enabled: %d)", __func__,
                      isSupported ? 1 : 0, is_domain_member() ? 1 : 0);
        return 0;
    }
    if (TARNDomainJoin(TARN_DEFAULT_WORKGROUP, "", "") < 0) {
        TLIBC_LOG_ERR("Failed to clear domain info, errno=" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        TLIBC_LOG_ERR("[%s] %s to removing config of domain", __func__, "Failed");
        return -1;
    }
    if (TLIBCINFOSetKeyValue("domainjoined", "no") < 0) {
        TLIBC_LOG_ERR("set domain config fail, errno=" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
    }
    disable_user_homes();
    TLIBC_LOG_ERR("[%s] %s to removing config of domain", __func__, "Success");
    return 0;
}

// Old releases kept the domain's name server in a key of their own; it becomes the static
// name server. The key goes away in every case.
extern "C" int UpdateDomainDns(void) {
    char szDomainDns[kDomainDnsSize] = "";
    // A value too long for any address, or settings that cannot be read, fail like a value that
    // is no address.
    int result = TLIBCFileGetKeyValue(kInfoConf, "domain_dns", szDomainDns, sizeof(szDomainDns), 0);
    if (result > 0) {
        const char *const rgszServer[] = {szDomainDns};
        result = TARNDnsStaticSet(rgszServer, 1);
    }
    TLIBCFileRemoveKey(kInfoConf, "domain_dns");
    return result < 0 ? -1 : 0;
}
