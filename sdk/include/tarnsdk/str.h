/* String utilities: trimming, splitting, formatting into heap buffers, and locale-aware
 * UTF-8 case handling (ICU, one collator per process). */
#ifndef TARNSDK_STR_H
#define TARNSDK_STR_H

#include <stddef.h>
#include <stdint.h>

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Removes leading/trailing blanks (space, tab, CR, LF), then one enclosing pair of double
 * quotes. szOut null means in place. Returns the result length, -1 for a null text. */
int TLIBCStrTrimSpace(char *szText, char *szOut);
char *TLIBCStrSepNonEmpty(char **pszCursor, const char *szDelim);
int TLIBCStrTok(const char *szText, const char *szDelim, PTLIBSZLIST *ppList);
int TLIBCStrSep(const char *szText, PTLIBSZLIST *ppList, const char *szDelim);
int TLIBCStrSepPair(const char *szLine, PTLIBSZLIST *ppList);
char *TLIBCStrCaseLower(char *szText, char *szOut, int cbOut);
int TLIBCStrDecodeColon(const char *szEncoded, char *szOut, int cbOut);
int TLIBCStrReplace(const char *szPattern, char *szText, const char *szReplace, char *szOut,
                    int cbOut);
int TLIBCStrRemove(const char *szPattern, char *szText, char *szOut, int cbOut);
int TLIBCStrEscapeAll(char *szOut, const char *szText, int cbOut);
int TLIBCStrCat(char **pszBuf, size_t *pcbBuf, const char *szText);
/* Formats into szBuf (a new 256-byte buffer when null), growing it as needed. A null result
 * means failure, and szBuf has then been freed. */
char *TLIBCStrGet(char *szBuf, size_t *pcbBuf, size_t *pcchOut, const char *szFormat, ...)
    __attribute__((format(printf, 4, 5)));
char *TLIBCStrFormat(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
int TLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed);

/* Selects the process collation locale: "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT",
 * "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN" or "zh_TW_STROKE". 0, or -1 (code 0x2000). The
 * collator is opened on first use; after a change of locale it is opened again. */
int TLIBCUnicodeCollatorLocaleSet(const char *szLocale);
int TLIBCUnicodeUTF8StrUpper(const char *szText, char *szOut, int cbOut);
int TLIBCUnicodeUTF8StrCaseCmp(const char *szA, const char *szB);
int TLIBCUnicodeUTF8StrCountChar(const char *szText);
int TLIBCUnicodeUTF16StrUpper(const uint16_t *pText, uint16_t **ppOut, int *pcchOut);

#ifdef __cplusplus
}
#endif

#endif
