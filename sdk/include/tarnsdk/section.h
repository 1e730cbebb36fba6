/* Sectioned settings files: "[name]" header lines, each followed by the key=value entries of
 * that section. A section is read into a string hash, changed in memory and written back
 * whole, through the same atomic rewrite as the key=value writers. */
#ifndef TARNSDK_SECTION_H
#define TARNSDK_SECTION_H

#include <stdio.h>

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the line is a section header: "[" first, "]" last apart from trailing blanks. */
int TLIBCFileIsSection(const char *szLine);
/* 1 when the line is the header of the named section ("[name]" and trailing blanks). */
int TLIBCFileMatchSection(const char *szLine, const char *szSection);
/* 1 when the entry line format is usable (null means "%s=%s\n"); 0 with code 0x4000. */
int TLIBCFileCheckFormat(const char *szFormat);

/* Readers. */
int TLIBCFileGetSection(const char *szFile, const char *szSection, PTLIBSZHASH *ppHash);
int TLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             char *szValue, int cbValue);
int TLIBCFileEnumSection(const char *szFile, PTLIBSZLIST *ppList);

/* Writers. */
int TLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             const char *szValue, const char *szFormat);
int TLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewSection,
                        PTLIBSZHASH pHash, const char *szFormat);
int TLIBCFileRemoveSection(const char *szFile, const char *szSection);
int TLIBCFileAddSection(const char *szFile, const char *szSection, PTLIBSZHASH pHash,
                        const char *szFormat);
/* Rewrites every occurrence of a section: with a hash, as that content (under the new name
 * when one is given); without one, the section is removed. 1, 0 when absent, -1. */
int TLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewSection,
                           PTLIBSZHASH pHash, const char *szFormat);
/* Writes "[name]\n" (when a name is given) and one formatted line per hash entry. */
int TLIBCSzHash2File(FILE *pFile, const char *szSection, const TLIBSZHASH *pHash,
                     const char *szFormat);

#ifdef __cplusplus
}
#endif

#endif
