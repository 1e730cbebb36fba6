// Joining list items into one text.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "szlist_block.h"
#include "tarnsdk/error.h"

// Joins the items with szSep between neighbours into *pszBuf and returns the bytes written
// including the final NUL; an empty list returns 0 and leaves the buffer alone.
extern "C" int TLIBCSzListJoin(const TLIBSZLIST *pList, const char *szSep, char **pszBuf,
                               int *pcbBuf) {
    if (pList == nullptr || szSep == nullptr || pszBuf == nullptr || pcbBuf == nullptr ||
        *pcbBuf < 0) {
        TLIBC_LOG_ERR("Parameter error");
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pList->nItem == 0) {
        return 0;
    }
    size_t separatorLength = strlen(szSep);
    // For items "a" and "bc" with separator ", " this gives 2*1 + 1 + 2 = 5 text bytes, and 6 is
    // returned.
    size_t length = separatorLength * (pList->nItem - 1);
    for (uint32_t i = 0; i < pList->nItem; ++i) {
        length += strlen(tarnsdk::szlist_item(pList, i));
    }
    // length + 1 must still fit the int that is returned and stored in *pcbBuf.
    if (length >= INT_MAX) {
        TLIBC_LOG_ERR("Out of memory!!");
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // A caller buffer that is already large enough is reused, and *pcbBuf keeps its larger size.
    if (*pszBuf == nullptr || static_cast<size_t>(*pcbBuf) < length + 1) {
        auto *grown = static_cast<char *>(realloc(*pszBuf, length + 1));
        if (grown == nullptr) {
            TLIBC_LOG_ERR("Out of memory!!");
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *pszBuf = grown;
        *pcbBuf = static_cast<int>(length + 1);
    }
    // The copy loop writes no terminator: clearing the whole buffer, which holds at least length +
    // 1 bytes, supplies it.
    memset(*pszBuf, 0, static_cast<size_t>(*pcbBuf));
    char *out = *pszBuf;
    for (uint32_t i = 0; i < pList->nItem; ++i) {
        if (i > 0) {
            memcpy(out, szSep, separatorLength);
            out += separatorLength;
        }
        const char *item = tarnsdk::szlist_item(pList, i);
        size_t itemLength = strlen(item);
        memcpy(out, item, itemLength);
        out += itemLength;
    }
    return static_cast<int>(length + 1);
}
