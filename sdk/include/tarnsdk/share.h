/* Share store: the shared folders of the file service.
 *
 * Every shared folder is one section of "/usr/tarn/etc/smb.conf" named after the folder; the
 * section [global] holds the service's own settings and is not a folder. A folder's section
 * carries its location in the key "path" and its status flags in the key "status", written in
 * hexadecimal with a "0x" prefix (a missing key means no flag is set). Every other key of the
 * section belongs to the file service and is kept as it is when a record is saved. The
 * service's special sections [homes] and [printers] are not shared folders either. Entries are
 * written "\tkey=value". */
#ifndef TARNSDK_SHARE_H
#define TARNSDK_SHARE_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_SHARE_CONF "/usr/tarn/etc/smb.conf"

/* Status flags of a shared folder. */
#define TARN_SHARE_STATUS_RECYCLE_BIN 0x100u

#define TARN_SHARE_NAME_MAX 256
#define TARN_SHARE_PATH_MAX 1024

typedef struct {
    char szName[TARN_SHARE_NAME_MAX]; /* the section name */
    char szPath[TARN_SHARE_PATH_MAX]; /* "path"; empty when the section has none */
    unsigned int status;              /* TARN_SHARE_STATUS_* */
} TARN_SHARE, *PTARN_SHARE;

/* Appends the names of all shared folders, in file order, to the caller's list (which may move
 * as it grows). Returns the number of names in the list or -1. */
int TARNShareEnum(PTLIBSZLIST *ppList);
/* Reads one folder's record. -1 with code 0x2200 when there is no such folder. */
int TARNShareGet(const char *szName, PTARN_SHARE pShare);
/* Saves the record's path and status flags into the folder's section (which must exist);
 * the section's other keys stay. 0 or -1. */
int TARNShareSet(const TARN_SHARE *pShare);

#ifdef __cplusplus
}
#endif

#endif
