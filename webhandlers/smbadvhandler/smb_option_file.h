/* Reading and rewriting the "global" section of the SMB option file. The rewrite goes through a
 * temporary file beside it and one rename, keeps every other section as it was, and runs under
 * the SMB settings lock. */
#ifndef TARN_SMBADV_SMB_OPTION_FILE_H
#define TARN_SMBADV_SMB_OPTION_FILE_H

#include "tarnsdk/szlist.h"

namespace smbadv {

enum class SectionRead { Read, Missing, Unusable };
/* Reads section "global" into the hash. Missing: no file; Unusable: unreadable, not text, or
 * with section "global" more than once. */
SectionRead read_global(const char *path, PTLIBSZHASH *ppGlobal);

/* Replaces section "global" of the file with the hash (added when the file has none). True when
 * the new file is in place; on failure (also for a file read_global finds unusable) the file
 * stays as it was. */
bool write_global(const char *path, const TLIBSZHASH *global);

} // namespace smbadv

#endif
