/* SMB advanced options: the single section [global] of "/usr/tarn/etc/smbinfo.conf", entries
 * written "    key=value". A missing file or section means that no option is set. */
#ifndef TARNSDK_SMBINFO_H
#define TARNSDK_SMBINFO_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_SMBINFO_CONF "/usr/tarn/etc/smbinfo.conf"
#define TARN_SMBINFO_REGISTER_NIC "register nic"

typedef struct {
    /* "register nic": comma-separated names of the interfaces the service registers. */
    char szRegisterNic[1024];
    /* Every key of the section as read (owned by the record; released by TARNSmbInfoFree). */
    PTLIBSZHASH pOptions;
} TARN_SMBINFO, *PTARN_SMBINFO;

/* Reads the options into a record (its previous contents are not released). A value of
 * "register nic" longer than 1023 characters: code 0x0100. 0 or -1. */
int TARNSmbInfoGet(PTARN_SMBINFO pInfo);
/* Writes the options: the section [global] with every key of pOptions, "register nic" taken
 * from szRegisterNic, to "/usr/tarn/etc/smbinfo.conf.tmp", which is synced and renamed over
 * the file (owner and mode kept). The temporary file is removed on failure. 0 or -1. */
int TARNSmbInfoSet(const TARN_SMBINFO *pInfo);
/* Releases what the record owns and empties it. */
void TARNSmbInfoFree(PTARN_SMBINFO pInfo);

#ifdef __cplusplus
}
#endif

#endif
