// Settings of services that old releases configured differently: the SNMP agent's local
// community, the mail server's old settings, and the heartbeat of the maker's dynamic DNS.
#include <cerrno>
#include <string>

#include "file_rewrite.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "updater_execute.h"
#include "updater_lib.h"
#include "updater_lib_hash.h"
#include "updater_lib_settings.h"

namespace {

constexpr const char *kSnmpdConf = "/usr/tarn/etc/snmpd.conf";
// The community with which the appliance's own monitoring reads the SNMP agent. The appliance
// settings key "snmp_local_community" (four lower-case letters) replaces the default.
constexpr const char *kLocalCommunityKey = "snmp_local_community";
constexpr const char *kDefaultLocalCommunity = "qelv";
constexpr size_t kLocalCommunityLength = 4;

constexpr const char *kMakeOldMailConfDir =
    "/bin/mkdir -p /usr/tarn/etc/packages/VezeZedozi/OldConf > /dev/null 2>&1";
constexpr const char *kOldMailConfDir = "/usr/tarn/etc/packages/VezeZedozi/OldConf/";

struct MailConfCopy {
    const char *szSource;
    const char *szFailure;
};
constexpr MailConfCopy kMailConfCopies[] = {
    {"/usr/tarn/Kestrelmail/etc/aliases", "backup aliases failed."},
    {"/usr/tarn/Kestrelmail/etc/main.cf", "backup main.cf failed."},
    {"/usr/tarn/Kestrelmail/etc/master.cf", "backup master.cf failed."},
    {"/usr/tarn/Kestrelmail/etc/dovecot.conf", "backup dovecot.conf failed."},
};

constexpr const char *kDdnsConf = "/etc/ddns.conf";
constexpr const char *kMakerDdnsSection = "Tarnovel";
constexpr int kSectionHashSize = 1024;

bool is_community_word(const std::string &word) {
    if (word.size() != kLocalCommunityLength) {
        return false;
    }
    for (char letter : word) {
        if (letter < 'a' || letter > 'z') {
            return false;
        }
    }
    return true;
}

/* The configured local community when it is a valid word (it becomes a word of the agent's
 * settings), else the default. */
std::string local_community() {
    char szValue[kLocalCommunityLength + 4] = "";
    int found = TLIBCFileGetKeyValue(kInfoConf, kLocalCommunityKey, szValue, sizeof(szValue), 0);
    const bool tooLong = found < 0 && TLIBCErrGet() == TLIBC_ERR_BUFFER_SMALL;
    if (tooLong || (found > 0 && !is_community_word(szValue))) {
        TLIBC_LOG_ERR("invalid %s in %s, using the default", kLocalCommunityKey, kInfoConf);
        return kDefaultLocalCommunity;
    }
    return found > 0 ? szValue : kDefaultLocalCommunity;
}

/* The agent's settings, followed (keepOld) or replaced by the line; in one rename. */
bool write_snmpd_conf(bool keepOld, const std::string &line) {
    tarnsdk::FileRewrite rewrite(TLIBC_ERR_READ);
    switch (rewrite.open(kSnmpdConf)) {
    case tarnsdk::RewriteStart::Missing:
        return tarnsdk::create_file(kSnmpdConf, (keepOld ? "\n" : "") + line);
    case tarnsdk::RewriteStart::Failed:
        return false;
    case tarnsdk::RewriteStart::Ready:
        break;
    }
    if (keepOld) {
        while (rewrite.next_line()) {
            if (!rewrite.copy_line()) {
                return false;
            }
        }
        if (!rewrite.read_to_end() || !rewrite.write("\n")) {
            return false;
        }
    }
    return rewrite.write(line) && rewrite.commit();
}

} // namespace

// The appliance's own monitoring needs read access from this host. An agent the user enabled
// keeps the user's settings; otherwise the file holds only this line.
extern "C" int UpdateSnmpCommunity(void) {
    const bool keepOld = TLIBCFileCheckKeyValue(kInfoConf, "runsnmpd", "yes", 0) == 1;
    const std::string line = "rocommunity " + local_community() + " localhost\n";
    if (!write_snmpd_conf(keepOld, line)) {
        TLIBC_LOG_ERR("fail to open [%s]! errno=%d/%m", "runsnmpd", errno);
        return -1;
    }
    return 0;
}

// The mail server package of the new release reads its settings from its own folder; the old
// ones are kept there for it.
extern "C" int UpdateMailServerConfBackup(void) {
    if (UPDTExecute(kMakeOldMailConfDir) != 0) {
        TLIBC_LOG_ERR("backup aliases failed.");
    }
    for (const MailConfCopy &copy : kMailConfCopies) {
        const char *const argv[] = {"/bin/cp", copy.szSource, kOldMailConfDir, nullptr};
        if (UPDTExecuteArgv(argv) != 0) {
            TLIBC_LOG_ERR("%s", copy.szFailure);
        }
    }
    return 0;
}

// Accounts of the maker's dynamic DNS send a heartbeat now. A section without entries holds no
// account and is left alone.
extern "C" int UpdateDDNSHeartbeat(void) {
    tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kSectionHashSize));
    if (!hash) {
        TLIBC_LOG_ERR("Out of memory");
        return 0;
    }
    if (updt_read_section(kDdnsConf, kMakerDdnsSection, hash) <= 0) {
        return 0;
    }
    if (updt_set_hash_value(hash, "enable_heartbeat", "yes") < 0) {
        TLIBC_LOG_ERR("Out of memory");
        return 0;
    }
    TLIBCFileSetSection(kDdnsConf, kMakerDdnsSection, nullptr, hash.get(), kTabEntryFormat);
    return 0;
}
