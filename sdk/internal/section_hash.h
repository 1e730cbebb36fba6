/* A section read into a string hash of its own, for the routines that handle one value. */
#ifndef TARNSDK_SECTION_HASH_H
#define TARNSDK_SECTION_HASH_H

#include <memory>

#include "tarnsdk/szlist.h"

namespace tarnsdk {

struct SzHashFree {
    void operator()(PTLIBSZHASH pHash) const { TLIBCSzHashFree(pHash); }
};
using SzHashOwner = std::unique_ptr<TLIBSZHASH, SzHashFree>;

/* Reads the section into a new hash (1024 bytes of strings to start with). Fails (-1) when
 * the section cannot be read, and with code 0x2200 when it is missing or has no entries. */
bool read_section_entries(const char *szFile, const char *szSection, SzHashOwner &hash);

} // namespace tarnsdk

#endif
