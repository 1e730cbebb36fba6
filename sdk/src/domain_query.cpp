// TARNWINIQuery1: the membership settings of the file service's [global] section.
#include <strings.h>

#include "arg_check.h"
#include "conf_field.h"
#include "domain_conf.h"
#include "section_hash.h"
#include "str_nothrow.h"

namespace {

/* The service reads its security mode without regard to case. */
bool is_domain_member(const TARN_WINI &wini) {
    // Without a workgroup no mode counts as membership. "ads" also needs a realm, "domain" needs
    // nothing more, and any other mode is not membership. Example: security "ADS" with workgroup
    // "CORP" and no realm gives false.
    if (wini.szWorkgroup[0] == '\0') {
        return false;
    }
    if (strcasecmp(wini.szSecurity, "ads") == 0) {
        return wini.szRealm[0] != '\0';
    }
    return strcasecmp(wini.szSecurity, "domain") == 0;
}

} // namespace

namespace tarnsdk {

int domain_query_at(const char *szConf, PTARN_WINI pWini) {
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != pWini, pWini)) {
        return -1;
    }
    return no_throw(-1, [&] {
        SzHashOwner hash;
        if (!read_section_entries(szConf, kDomainSection, hash)) {
            return -1;
        }
        // The local record is filled first, so *pWini changes only on success; a missing key
        // leaves an empty field, and a value too long for its field fails the whole query.
        TARN_WINI wini{};
        if (!copy_field(TLIBCSzHashGetValue(hash.get(), kSecurityKey), wini.szSecurity,
                        sizeof(wini.szSecurity)) ||
            !copy_field(TLIBCSzHashGetValue(hash.get(), kWorkgroupKey), wini.szWorkgroup,
                        sizeof(wini.szWorkgroup)) ||
            !copy_field(TLIBCSzHashGetValue(hash.get(), kRealmKey), wini.szRealm,
                        sizeof(wini.szRealm))) {
            return -1;
        }
        wini.isDomainMember = is_domain_member(wini) ? 1 : 0;
        *pWini = wini;
        return 0;
    });
}

} // namespace tarnsdk

extern "C" int TARNWINIQuery1(PTARN_WINI pWini) {
    return tarnsdk::domain_query_at(TARN_DOMAIN_CONF, pWini);
}
