// TARNSmbInfoGet and TARNSmbInfoFree: the options record.
#include <cerrno>
#include <sys/stat.h>

#include "arg_check.h"
#include "conf_field.h"
#include "section_hash.h"
#include "smbinfo_conf.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace tarnsdk {

// Fills *pInfo with the register-nic field and hands over the whole option table in pOptions,
// which TARNSmbInfoFree releases. *pInfo is left unchanged on any failure.
int smbinfo_get_at(const char *szConf, PTARN_SMBINFO pInfo) {
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != pInfo, pInfo)) {
        return -1;
    }
    return no_throw(-1, [&] {
        constexpr int kHashSize = 1024;
        SzHashOwner hash(TLIBCSzHashAlloc(kHashSize));
        if (!hash) {
            return -1;
        }
        // Until the options page saves something there is no file: no option is set.
        struct stat status {};
        // stat separates a missing file (ENOENT: success with an empty table) from other errors,
        // which set TLIBC_ERR_STAT.
        if (stat(szConf, &status) == 0) {
            // The read may replace the table through its address, so the owner takes it back
            // before the result is checked.
            PTLIBSZHASH pHash = hash.release();
            int entries = TLIBCFileGetSection(szConf, kSmbInfoSection, &pHash);
            hash.reset(pHash);
            if (entries < 0) {
                return -1;
            }
        } else if (errno != ENOENT) {
            TLIBC_ERR_SET(TLIBC_ERR_STAT);
            return -1;
        }
        TARN_SMBINFO info{};
        if (!copy_field(TLIBCSzHashGetValue(hash.get(), TARN_SMBINFO_REGISTER_NIC),
                        info.szRegisterNic, sizeof(info.szRegisterNic))) {
            return -1;
        }
        // The table moves to the record only after every step has succeeded; on earlier returns
        // hash frees it.
        info.pOptions = hash.release();
        *pInfo = info;
        return 0;
    });
}

} // namespace tarnsdk

extern "C" {

int TARNSmbInfoGet(PTARN_SMBINFO pInfo) {
    return tarnsdk::smbinfo_get_at(TARN_SMBINFO_CONF, pInfo);
}

// The record is zeroed after freeing, so pOptions no longer points at the freed table.
void TARNSmbInfoFree(PTARN_SMBINFO pInfo) {
    if (pInfo == nullptr) {
        return;
    }
    TLIBCSzHashFree(pInfo->pOptions);
    *pInfo = TARN_SMBINFO{};
}

} // extern "C"
