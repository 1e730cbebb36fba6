// TARNShareGet and TARNShareSet: one folder's record against its section.
#include "arg_check.h"
#include "conf_field.h"
#include "section_hash.h"
#include "share_store.h"
#include "str_nothrow.h"
#include "szlist_block.h"
#include "tarnsdk/section.h"

namespace {

/* Reads the section's entries into a new hash: false on a read error. A missing section reads
 * as no entries. */
bool read_folder_section(const char *szConf, const char *szName, tarnsdk::SzHashOwner &hash) {
    constexpr int kHashSize = 1024;
    PTLIBSZHASH pHash = TLIBCSzHashAlloc(kHashSize);
    if (pHash == nullptr) {
        return false;
    }
    // The read may replace pHash through its address.
    int entries = TLIBCFileGetSection(szConf, szName, &pHash);
    // Ownership passes to hash before the result is checked, so the table is freed even when the
    // read fails.
    hash.reset(pHash);
    return entries >= 0;
}

/* A section without entries is still a folder when its header is there. */
bool section_exists(const char *szConf, const char *szName) {
    // Enumerates every section of the file again; share_get_at calls this only when the read found
    // no entries.
    tarnsdk::SzListOwner sections(TLIBCSzListAlloc(0));
    if (sections.get() == nullptr || TLIBCFileEnumSection(szConf, sections.address()) < 0) {
        return false;
    }
    return TLIBCSzListFind(sections.get(), szName) >= 0;
}

// A missing status reads as 0. A malformed status fails before any field is written. The status is
// stored last, so a path that does not fit leaves szName already filled.
bool fill_record(const char *szName, const TLIBSZHASH *pHash, PTARN_SHARE pShare) {
    const char *szStatus = TLIBCSzHashGetValue(pHash, tarnsdk::kShareStatusKey);
    unsigned int status = 0;
    if (szStatus != nullptr && !tarnsdk::parse_share_status(szStatus, status)) {
        return false;
    }
    if (!tarnsdk::copy_field(szName, pShare->szName, sizeof(pShare->szName)) ||
        !tarnsdk::copy_field(TLIBCSzHashGetValue(pHash, tarnsdk::kSharePathKey), pShare->szPath,
                             sizeof(pShare->szPath))) {
        return false;
    }
    pShare->status = status;
    return true;
}

} // namespace

namespace tarnsdk {

// Reserved names such as "Homes" are rejected with SECTION_NOT_FOUND before the file is read.
int share_get_at(const char *szConf, const char *szName, PTARN_SHARE pShare) {
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != szName, szName) ||
        TLIBC_ARG_INVALID(((void *)0) != pShare, pShare)) {
        return -1;
    }
    return no_throw(-1, [&] {
        if (!is_folder_section(szName)) {
            TLIBC_ERR_SET(TLIBC_ERR_SECTION_NOT_FOUND);
            return -1;
        }
        SzHashOwner hash;
        if (!read_folder_section(szConf, szName, hash)) {
            return -1;
        }
        // An empty table means either no section or a header without entries, so only this case
        // checks for the header.
        if (hash->nItems == 0 && !section_exists(szConf, szName)) {
            TLIBC_ERR_SET(TLIBC_ERR_SECTION_NOT_FOUND);
            return -1;
        }
        return fill_record(szName, hash.get(), pShare) ? 0 : -1;
    });
}

// The name must be valid field text and not a reserved section. The path must be valid field text
// but may be empty, and an empty path removes the stored path.
int share_set_at(const char *szConf, const TARN_SHARE *pShare) {
    std::string_view name;
    std::string_view path;
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != pShare, pShare) ||
        TLIBC_ARG_INVALID(field_text(pShare->szName, sizeof(pShare->szName), name) &&
                              is_folder_section(name),
                          pShare->szName) ||
        TLIBC_ARG_INVALID(field_text(pShare->szPath, sizeof(pShare->szPath), path),
                          pShare->szPath)) {
        return -1;
    }
    return no_throw(-1, [&] {
        SzHashOwner hash;
        if (!read_folder_section(szConf, pShare->szName, hash)) {
            return -1;
        }
        // TLIBCSzHashSetValue may replace the table through its address. The pointer is held bare
        // across both sets and given back to hash afterwards, so the owner frees whichever table
        // is current.
        PTLIBSZHASH pHash = hash.release();
        int set = path.empty() ? 0 : TLIBCSzHashSetValue(&pHash, kSharePathKey, pShare->szPath);
        if (set >= 0) {
            // The status is always stored in the "0x" hex form, e.g. 31 as "0x1f", which
            // parse_share_status reads back.
            set = TLIBCSzHashSetValue(&pHash, kShareStatusKey,
                                      format_share_status(pShare->status).c_str());
        }
        hash.reset(pHash);
        if (set < 0) {
            return -1;
        }
        if (path.empty()) {
            // Without this removal, a path already in the file would be written back unchanged.
            TLIBCSzHashRemoveKey(hash.get(), kSharePathKey);
        }
        // Entries are written with the tab-indented "%s=%s" format. Only a result of 1 counts as
        // success, and a result of 0 also sets SECTION_NOT_FOUND.
        int written =
            TLIBCFileSetSection(szConf, pShare->szName, nullptr, hash.get(), kShareEntryFormat);
        if (written == 0) {
            TLIBC_ERR_SET(TLIBC_ERR_SECTION_NOT_FOUND);
        }
        return written == 1 ? 0 : -1;
    });
}

} // namespace tarnsdk

extern "C" {

// Reads from the fixed share settings file.
int TARNShareGet(const char *szName, PTARN_SHARE pShare) {
    return tarnsdk::share_get_at(TARN_SHARE_CONF, szName, pShare);
}

// Writes to the fixed share settings file.
int TARNShareSet(const TARN_SHARE *pShare) {
    return tarnsdk::share_set_at(TARN_SHARE_CONF, pShare);
}

} // extern "C"
