/* Reading every section of a sectioned file in one pass, for stores that keep one record per
 * section. Sections are read by the same rules as TLIBCFileGetSection: a section ends at the
 * next line that starts with "[". */
#ifndef TARNSDK_SECTION_EACH_H
#define TARNSDK_SECTION_EACH_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called once per section header in file order with the section's name and entries; a
 * non-zero answer stops the reading. */
typedef int (*TLIBSECTIONVISITOR)(const char *szSection, const TLIBSZHASH *pHash, void *pCtx);

/* The number of sections visited, -1 on error (code 0x0900 when the file cannot be opened,
 * 0x0A00 read, 0x0200 memory) or when the visitor stopped the reading (its code stands). */
int TLIBCFileForEachSection(const char *szFile, TLIBSECTIONVISITOR pfnVisit, void *pCtx);

#ifdef __cplusplus
}
#endif

#endif
