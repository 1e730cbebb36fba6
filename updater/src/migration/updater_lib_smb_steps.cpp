// File service settings: the protocol limit of old releases, the interfaces the service
// registers, and the recycle bins of the shared folders.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "szlist_block.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "tarnsdk/netif.h"
#include "tarnsdk/share.h"
#include "tarnsdk/smbinfo.h"
#include "tarnsdk/str.h"
#include "updater_lib.h"
#include "updater_lib_hash.h"
#include "updater_lib_settings.h"

namespace {

constexpr const char *kSmbConfFiles[] = {"/usr/tarn/etc.defaults/smb.conf",
                                         "/usr/tarn/etc/smb.conf"};
constexpr const char *kGlobalSection = "global";
constexpr const char *kMaxProtocolKey = "max protocol";
constexpr int kSectionHashSize = 1024;

/* The service negotiates its own protocol limit now: a configured one would hold it back. */
bool drop_max_protocol(const char *szConf) {
    tarnsdk::SzHashOwner hash(TLIBCSzHashAlloc(kSectionHashSize));
    if (!hash) {
        TLIBC_LOG_ERR("Failed to alloc hash, (%m)" TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return false;
    }
    if (updt_read_section(szConf, kGlobalSection, hash) < 0) {
        TLIBC_LOG_ERR("TLIBCFileGetSection(%s, %s) fail (%m)" TLIBC_ERR_POS_FMT, szConf,
                      kGlobalSection, TLIBC_ERR_POS_ARGS);
        return false;
    }
    if (TLIBCSzHashGetValue(hash.get(), kMaxProtocolKey) == nullptr) {
        return true;
    }
    if (TLIBCSzHashRemoveKey(hash.get(), kMaxProtocolKey) == nullptr) {
        TLIBC_LOG_ERR("Fail to TLIBCSzHashRemoveKey(%s) for [%s = %s]" TLIBC_ERR_POS_FMT,
                      kMaxProtocolKey, "smb2", szConf, TLIBC_ERR_POS_ARGS);
        return false;
    }
    if (TLIBCFileSetSection(szConf, kGlobalSection, nullptr, hash.get(), kTabEntryFormat) != 1) {
        TLIBC_LOG_ERR("TLIBCFileSetSection(%s, %s) fail (%m)" TLIBC_ERR_POS_FMT, szConf,
                      kGlobalSection, TLIBC_ERR_POS_ARGS);
        return false;
    }
    return true;
}

/* The SMB advanced options record, released with its owner. */
class SmbInfo {
  public:
    SmbInfo() = default;
    ~SmbInfo() { TARNSmbInfoFree(&info_); }
    SmbInfo(const SmbInfo &) = delete;
    SmbInfo &operator=(const SmbInfo &) = delete;

    TARN_SMBINFO *get() { return &info_; }

  private:
    TARN_SMBINFO info_{};
};

struct FreeText {
    void operator()(char *szText) const { std::free(szText); }
};

/* The names of the list that are network interfaces of this system, in the list's order;
 * null on failure. */
tarnsdk::SzListOwner present_interfaces(const char *szNames, int *pcNames) {
    tarnsdk::SzListOwner names(TLIBCSzListAlloc(0));
    tarnsdk::SzListOwner interfaces(TLIBCSzListAlloc(0));
    if (names.get() == nullptr || interfaces.get() == nullptr ||
        (*pcNames = TLIBCStrSep(szNames, names.address(), ",")) < 0 ||
        TARNNetIfEnum(interfaces.address()) < 0 ||
        TLIBCSzListAnd(names.get(), interfaces.get(), 0) == nullptr) {
        return tarnsdk::SzListOwner(nullptr);
    }
    return tarnsdk::SzListOwner(names.release());
}

/* Turns on the recycle bin of the home folders and of every shared folder; false at the
 * first failure. */
bool enable_recycle_bins() {
    tarnsdk::SzListOwner shares(TLIBCSzListAlloc(0));
    if (shares.get() == nullptr || TARNShareEnum(shares.address()) < 0 ||
        TLIBCINFOSetKeyValue("enable_homeshare_recyclebin", "yes") < 0) {
        return false;
    }
    for (uint32_t i = 0; i < shares.get()->nItem; ++i) {
        TARN_SHARE share{};
        if (TARNShareGet(TLIBCSzListGet(shares.get(), static_cast<int>(i)), &share) < 0) {
            return false;
        }
        share.status |= TARN_SHARE_STATUS_RECYCLE_BIN;
        if (TARNShareSet(&share) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int UpdateSmbMaxProtocol(void) {
    int result = 0;
    for (const char *szConf : kSmbConfFiles) {
        if (!drop_max_protocol(szConf)) {
            result = -1;
        }
    }
    return result;
}

// The service registers only interfaces that exist: names of removed interfaces are dropped.
extern "C" int MigrateCheckSmbRegisterNic(void) {
    SmbInfo info;
    if (TARNSmbInfoGet(info.get()) < 0) {
        return -1;
    }
    char *szRegisterNic = info.get()->szRegisterNic;
    if (szRegisterNic[0] == '\0') {
        return 0;
    }
    int cNames = 0;
    tarnsdk::SzListOwner present = present_interfaces(szRegisterNic, &cNames);
    if (present.get() == nullptr) {
        return -1;
    }
    if (static_cast<int>(present.get()->nItem) == cNames) {
        return 0;
    }
    char *szJoined = nullptr;
    int cbJoined = 0;
    int joined = TLIBCSzListJoin(present.get(), ",", &szJoined, &cbJoined);
    std::unique_ptr<char, FreeText> joinedOwner(szJoined);
    if (joined < 0) {
        return -1;
    }
    // The survivors are a part of the old list, so they fit where it was.
    std::snprintf(szRegisterNic, sizeof(info.get()->szRegisterNic), "%s",
                  joined == 0 ? "" : szJoined);
    return TARNSmbInfoSet(info.get()) < 0 ? -1 : 0;
}

// Old releases had one switch for every recycle bin; each folder has its own now.
extern "C" int UpdateRecycleBin(void) {
    if (TLIBCFileCheckKeyValue(kInfoConf, "cifs_recycle_bin_enabled", "yes", 0) == 1 &&
        !enable_recycle_bins()) {
        TLIBC_LOG_ERR("Upgrade recycle bin conf failed. " TLIBC_ERR_POS_FMT, TLIBC_ERR_POS_ARGS);
        return -1;
    }
    TLIBCFileRemoveKey(kInfoConf, "cifs_recycle_bin_enabled");
    return 0;
}
