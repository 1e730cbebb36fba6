// TLIBCFileSetSectionValue: one key of an existing section, the section written back whole.
#include "arg_check.h"
#include "section_hash.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

// Fails unless the section exists with at least one entry, since read_section_entries() treats
// zero entries as not found. The merged entries are then written back through TLIBCFileSetSection,
// replacing every header of the section.
extern "C" int TLIBCFileSetSectionValue(const char *szFile, const char *szSection,
                                        const char *szKey, const char *szValue,
                                        const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue, szValue) ||
        TLIBC_ARG_INVALID(NULL != szFormat, szFormat)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::SzHashOwner hash;
        if (!tarnsdk::read_section_entries(szFile, szSection, hash)) {
            return -1;
        }
        // The owner gives up the pointer while the value is set, because the hash may grow and
        // move, and then takes the new address back.
        PTLIBSZHASH pHash = hash.release();
        int slot = TLIBCSzHashSetValue(&pHash, szKey, szValue);
        hash.reset(pHash);
        if (slot < 0) {
            return -1;
        }
        // TLIBCFileSetSection returns 0 when no header was found. That case, like every result
        // other than 1, becomes -1.
        return TLIBCFileSetSection(szFile, szSection, nullptr, hash.get(), szFormat) == 1 ? 0 : -1;
    });
}
