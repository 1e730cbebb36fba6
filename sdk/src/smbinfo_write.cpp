// TARNSmbInfoSet: the options written whole through a temporary file of a fixed name.
#include <string>

#include "arg_check.h"
#include "conf_field.h"
#include "file_rewrite.h"
#include "section_format.h"
#include "section_hash.h"
#include "smbinfo_conf.h"
#include "str_nothrow.h"
#include "szlist_block.h"

namespace {

/* Copies every entry of one hash into another. */
bool copy_entries(const TLIBSZHASH *pFrom, PTLIBSZHASH *ppTo) {
    // The keys are listed first, and each value is then looked up in pFrom by its key.
    tarnsdk::SzListOwner keys(TLIBCSzListAlloc(0));
    if (keys.get() == nullptr || TLIBCSzHashEnumKey(pFrom, keys.address()) < 0) {
        return false;
    }
    for (uint32_t i = 0; i < keys.get()->nItem; ++i) {
        const char *szKey = TLIBCSzListGet(keys.get(), static_cast<int>(i));
        if (TLIBCSzHashSetValue(ppTo, szKey, TLIBCSzHashGetValue(pFrom, szKey)) < 0) {
            return false;
        }
    }
    return true;
}

/* The record's options with "register nic" taken from its own field. */
bool collect_options(const TARN_SMBINFO &info, tarnsdk::SzHashOwner &hash) {
    constexpr int kHashSize = 1024;
    PTLIBSZHASH pHash = TLIBCSzHashAlloc(kHashSize);
    if (pHash == nullptr) {
        return false;
    }
    bool collected =
        (info.pOptions == nullptr || copy_entries(info.pOptions, &pHash)) &&
        TLIBCSzHashSetValue(&pHash, TARN_SMBINFO_REGISTER_NIC, info.szRegisterNic) >= 0;
    // The owner takes the table even on failure, so a partly filled table is freed.
    hash.reset(pHash);
    return collected;
}

} // namespace

namespace tarnsdk {

// Rebuilds the whole [global] section from the record alone and replaces the file through szTemp.
// Entries in the file that are not in the record are not kept.
int smbinfo_set_at(const char *szConf, const char *szTemp, const TARN_SMBINFO *pInfo) {
    std::string_view registerNic;
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != szTemp, szTemp) ||
        TLIBC_ARG_INVALID(((void *)0) != pInfo, pInfo) ||
        TLIBC_ARG_INVALID(
            field_text(pInfo->szRegisterNic, sizeof(pInfo->szRegisterNic), registerNic),
            pInfo->szRegisterNic)) {
        return -1;
    }
    return no_throw(-1, [&] {
        SzHashOwner hash;
        std::string text;
        if (!collect_options(*pInfo, hash) ||
            !build_section_text(kSmbInfoSection, hash.get(), kSmbInfoEntryFormat, text)) {
            return -1;
        }
        return replace_through_named_temp(szTemp, szConf, text) ? 0 : -1;
    });
}

} // namespace tarnsdk

// Uses the fixed settings file and its fixed temporary path.
extern "C" int TARNSmbInfoSet(const TARN_SMBINFO *pInfo) {
    return tarnsdk::smbinfo_set_at(TARN_SMBINFO_CONF, tarnsdk::kSmbInfoTemp, pInfo);
}
