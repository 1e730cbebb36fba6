/* String hashes owned by the migration steps: the SDK calls that fill them may move them as they
 * grow, so each call goes through the owner. */
#ifndef UPDATER_UPDATER_LIB_HASH_H
#define UPDATER_UPDATER_LIB_HASH_H

#include "section_hash.h"
#include "tarnsdk/section.h"

/* Adds the entries of a section of a sectioned file: TLIBCFileGetSection's result. */
inline int updt_read_section(const char *szFile, const char *szSection,
                             tarnsdk::SzHashOwner &hash) {
    PTLIBSZHASH pHash = hash.release();
    int result = TLIBCFileGetSection(szFile, szSection, &pHash);
    hash.reset(pHash);
    return result;
}

/* Sets one key: TLIBCSzHashSetValue's result. */
inline int updt_set_hash_value(tarnsdk::SzHashOwner &hash, const char *szKey, const char *szValue) {
    PTLIBSZHASH pHash = hash.release();
    int result = TLIBCSzHashSetValue(&pHash, szKey, szValue);
    hash.reset(pHash);
    return result;
}

#endif
