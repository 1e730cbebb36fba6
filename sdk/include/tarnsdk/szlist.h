/* TLIBSZLIST (ordered string list) and TLIBSZHASH (string-to-string hash): each one heap block
 * holding its header, its slot table and copies of all its strings. Addresses inside a block are
 * stored as 32-bit offsets from the block's start, so a block can be copied or stored as it is. */
#ifndef TARNSDK_SZLIST_H
#define TARNSDK_SZLIST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* List sort modes. */
enum {
    TLIBC_SZLIST_UNSORTED = 0,
    TLIBC_SZLIST_SORT_BYTES = 0x1,
    TLIBC_SZLIST_SORT_CASE = 0x10,
};
/* Flag of TLIBCSzListOr / TLIBCSzListAnd: build a new list, leave the first one unchanged. */
#define TLIBC_SZLIST_NEW_RESULT 0x1000

typedef struct {
    uint32_t cbAlloc;   /* size of the whole block, at least 512 */
    uint32_t nItem;     /* item slots in use */
    uint32_t cbFree;    /* free bytes between the item table and the string area */
    uint32_t sortMode;  /* TLIBC_SZLIST_* */
    uint32_t strTop;    /* offset of the lowest string byte in use */
    uint32_t emptyItem; /* offset of the block's last byte, always NUL: the empty placeholder */
    uint32_t items[];   /* nItem string offsets */
} TLIBSZLIST, *PTLIBSZLIST;

typedef struct {
    uint32_t key;   /* offset of the key string, 0 when unused or deleted */
    uint32_t value; /* offset of the value string; left in place when the key is deleted */
} TLIBSZHASH_SLOT;

typedef struct {
    uint32_t cbTotal;  /* size of the string area, at least 512 */
    uint32_t cbFree;   /* free bytes of the string area */
    uint32_t nSlots;   /* 31 for a new hash */
    uint32_t nItems;   /* keys present */
    uint32_t nextFree; /* offset of the next free byte of the string area */
    TLIBSZHASH_SLOT slots[];
} TLIBSZHASH, *PTLIBSZHASH;

PTLIBSZLIST TLIBCSzListAlloc(int cbSize);
void TLIBCSzListFree(PTLIBSZLIST pList);
int TLIBCSzListPush(PTLIBSZLIST *ppList, const char *szItem);
int TLIBCSzListPushFront(PTLIBSZLIST *ppList, const char *szItem);
int TLIBCSzListInsert(PTLIBSZLIST *ppList, int index, const char *szItem);
const char *TLIBCSzListGet(const TLIBSZLIST *pList, int index);
int TLIBCSzListFind(const TLIBSZLIST *pList, const char *szItem);
int TLIBCSzListCaseFind(const TLIBSZLIST *pList, const char *szItem);
const char *TLIBCSzListRemove(PTLIBSZLIST pList, int index);
const char *TLIBCSzListShift(PTLIBSZLIST pList);
const char *TLIBCSzListPop(PTLIBSZLIST pList);
int TLIBCSzListSet(PTLIBSZLIST *ppList, int index, const char *szItem);
void TLIBCSzListSort(PTLIBSZLIST pList, int flags);
void TLIBCSzListCompact(PTLIBSZLIST pList);
void TLIBCSzListReset(PTLIBSZLIST pList);
int TLIBCSzListExpand(PTLIBSZLIST *ppList);
PTLIBSZLIST TLIBCSzListOr(PTLIBSZLIST *ppList, const TLIBSZLIST *pOther, int flags);
PTLIBSZLIST TLIBCSzListAnd(PTLIBSZLIST pList, const TLIBSZLIST *pOther, int flags);
int TLIBCSzListJoin(const TLIBSZLIST *pList, const char *szSep, char **pszBuf, int *pcbBuf);

/* Persistent record of a list: the block with offsets in place of addresses. Since this block
 * already holds offsets, packing is a copy of cbAlloc bytes (strings packed); the record is
 * released with free(). Unpacking checks every offset of the record. */
void *TLIBCListDBPack(const TLIBSZLIST *pList, int *pcbRecord);
PTLIBSZLIST TLIBCListDBUnpack(const void *pRecord, int cbRecord);

PTLIBSZHASH TLIBCSzHashAlloc(int cbSize);
void TLIBCSzHashFree(PTLIBSZHASH pHash);
int TLIBCSzHashSetValue(PTLIBSZHASH *ppHash, const char *szKey, const char *szValue);
const char *TLIBCSzHashGetValue(const TLIBSZHASH *pHash, const char *szKey);
const char *TLIBCSzHashRemoveKey(PTLIBSZHASH pHash, const char *szKey);
int TLIBCSzHashEnumKey(const TLIBSZHASH *pHash, PTLIBSZLIST *ppList);
void TLIBCSzHashReset(PTLIBSZHASH pHash);
/* The documented hash of a key for a table of nSlots slots. */
uint32_t TLIBCSzHashKey(const char *szKey, uint32_t nSlots);

#ifdef __cplusplus
}
#endif

#endif
