// TARNDomainJoin: the workgroup form, which takes the file service out of any domain.
#include <string_view>

#include "arg_check.h"
#include "domain_conf.h"
#include "section_hash.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace {

/* Workgroup names are NetBIOS names: at most 15 characters. */
constexpr size_t kMaxWorkgroup = 15;
// Each entry of the section is written back as a tab-indented key=value line.
constexpr const char *kEntryFormat = "\t%s=%s\n";
// With this mode the query side never reports domain membership.
constexpr const char *kWorkgroupSecurity = "user";

bool is_workgroup_name(const char *szWorkgroup) {
    std::string_view name(szWorkgroup);
    return !name.empty() && name.size() <= kMaxWorkgroup;
}

} // namespace

namespace tarnsdk {

// A non-empty account or password is rejected, as is a workgroup that is empty or longer than 15
// characters, so only the workgroup form is ever written.
int domain_join_at(const char *szConf, const char *szWorkgroup, const char *szAccount,
                   const char *szPassword) {
    // Joining a domain with an account needs the domain controller; this build only leaves.
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != szWorkgroup && is_workgroup_name(szWorkgroup),
                          szWorkgroup) ||
        TLIBC_ARG_INVALID(((void *)0) == szAccount || '\0' == szAccount[0], szAccount) ||
        TLIBC_ARG_INVALID(((void *)0) == szPassword || '\0' == szPassword[0], szPassword)) {
        return -1;
    }
    return no_throw(-1, [&] {
        SzHashOwner hash;
        if (!read_section_entries(szConf, kDomainSection, hash)) {
            return -1;
        }
        // TLIBCSzHashSetValue takes the hash by address and may replace it, so ownership is handed
        // over for both calls and taken back before any return.
        PTLIBSZHASH pHash = hash.release();
        int set = TLIBCSzHashSetValue(&pHash, kSecurityKey, kWorkgroupSecurity);
        if (set >= 0) {
            set = TLIBCSzHashSetValue(&pHash, kWorkgroupKey, szWorkgroup);
        }
        hash.reset(pHash);
        if (set < 0) {
            return -1;
        }
        // The realm is dropped so none stays behind the workgroup setting; every other entry of
        // the section is written back as it was read.
        TLIBCSzHashRemoveKey(hash.get(), kRealmKey);
        // Only a result of 1 from TLIBCFileSetSection counts as written.
        return TLIBCFileSetSection(szConf, kDomainSection, nullptr, hash.get(), kEntryFormat) == 1
                   ? 0
                   : -1;
    });
}

} // namespace tarnsdk

extern "C" int TARNDomainJoin(const char *szWorkgroup, const char *szAccount,
                              const char *szPassword) {
    return tarnsdk::domain_join_at(TARN_DOMAIN_CONF, szWorkgroup, szAccount, szPassword);
}
