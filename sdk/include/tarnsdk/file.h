/* Key=value settings files: readers, line edits through an atomic rewrite, the named lock
 * table under "/tmp/lock/", and the cached readers of the appliance settings. */
#ifndef TARNSDK_FILE_H
#define TARNSDK_FILE_H

#include <stdio.h>

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Match flags of the line operations. */
enum {
    TLIBC_MATCH_LAST = 0x1,
    TLIBC_MATCH_PREFIX = 0x2,
    TLIBC_MATCH_SUFFIX = 0x4,
    TLIBC_MATCH_DIR = 0x40,
    TLIBC_MATCH_FILE = 0x80,
    TLIBC_MATCH_INSERT_AFTER = 0x200,
    TLIBC_MATCH_NOCASE = 0x400,
};

/* Flag of TLIBCFileGetKeyValue: the last definition of the key wins. */
#define TLIBC_KEY_LAST 0x1

/* Lock table selector bits; the low four bits of a request are the lock operation. */
enum {
    TLIBC_LOCK_SH = 0x1,
    TLIBC_LOCK_EX = 0x2,
    TLIBC_LOCK_NB = 0x4,
    TLIBC_LOCK_TARNINFO = 0x800,
    TLIBC_LOCK_PW = 0x10,
    TLIBC_LOCK_GR = 0x20,
    TLIBC_LOCK_RC = 0x80,
    TLIBC_LOCK_HOST = 0x100,
    TLIBC_LOCK_SMB = 0x40,
    TLIBC_LOCK_EXPORTS = 0x200,
    TLIBC_LOCK_NW = 0x400,
    TLIBC_LOCK_APPLE = 0x1000,
    TLIBC_LOCK_SNMP = 0x2000,
    TLIBC_LOCK_WIN = 0x4000,
    TLIBC_LOCK_TAPEBKP = 0x8000,
    TLIBC_LOCK_CONNECT = 0x10000,
    TLIBC_LOCK_USBIDMAP = 0x20000,
    TLIBC_LOCK_DUSERUID = 0x40000,
    TLIBC_LOCK_DUSERGID = 0x80000,
    TLIBC_LOCK_FSTAB = 0x100000,
    TLIBC_LOCK_HOTSWAP = 0x200000,
    TLIBC_LOCK_SPACE = 0x400000,
    TLIBC_LOCK_TTYS1 = 0x800000,
    TLIBC_LOCK_SRVMGR = 0x1000000,
    TLIBC_LOCK_TARNMOUNT = 0x2000000,
    TLIBC_LOCK_LUNBKPTASK = 0x4000000,
    TLIBC_LOCK_LUNBKP_ENV = 0x8000000,
    TLIBC_LOCK_PKG = 0x10000000,
    TLIBC_LOCK_FTP_CURRLOG = 0x20000000,
};
#define TLIBC_LOCK_SSHD_REFERNCE 0x40000000u
#define TLIBC_LOCK_SFTP_CURRLOG 0x80000000u

/* Line rules: 1 when the line (not a comment) defines the key. */
int TLIBCFileLineKeyMatch(const char *szLine, const char *szKey);
/* 1 when a line (not a comment) matches the pattern under the match flags. */
int TLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags);

/* Readers. */
int TLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, int cbValue,
                         int flags);
int TLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szWord,
                           int defaultResult);
int TLIBCFileGetLine(const char *szFile, const char *szPattern, char *szLine, int cbLine,
                     int flags);
int TLIBCFileGetKeys(const char *szFile, const TLIBSZLIST *pWanted, PTLIBSZHASH *ppHash,
                     const char *szSep);
int TLIBCFileGetPair(const char *szFile, PTLIBSZHASH *ppHash);
int TLIBCFileReadLines(const char *szFile, PTLIBSZLIST *ppList);
int TLIBCFileExist(const char *szPath);
int TLIBCFileCheckDir(const char *szPath);
int TLIBCFileEnumDir(const char *szDir, const char *szPattern, PTLIBSZLIST *ppList, int flags);

/* Writers: 1 on success, -1 on error, 0 where the key or pattern was not found. */
int TLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue,
                         const char *szFormat);
int TLIBCFileRemoveKey(const char *szFile, const char *szKey);
int TLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags);
int TLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags);
int TLIBCFileRemoveLine(const char *szFile, const char *szPattern);
int TLIBCFileSetKeys(const char *szFile, PTLIBSZHASH pSet, PTLIBSZHASH pRemove,
                     const char *szFormat);
int TLIBCFileTouch(const char *szPath);
FILE *TLIBCFileTempfileOpen(char *szTemplate);

/* Named locks shared between processes. */
int TLIBCFileLockCheckDir(void);
int TLIBCFileLock(unsigned int request, int secTimeout);
int TLIBCFileUnlock(unsigned int bits);
int TLIBCFileCloseLock(void);

/* Appliance settings ("/etc/tarninfo.conf") and model capabilities
 * ("/etc.defaults/tarninfo.conf"). */
int TLIBCINFOSetKeyValue(const char *szKey, const char *szValue);
int TLIBCINFOCopyKeyValToTmp(const char *szKey);
int TLIBCINFOGetKeyValFromTmp(char *szBuf, int cbBuf, const char *szKey);
int TLIBCConfMaxDisksGet(void);
int TLIBCConfDefaultIsYes(const char *szKey);
int TLIBCConfIsMinidock(void);
int TLIBCConfSupportUsbVolume(void);
int TLIBCConfSupportRaid(void);
int TLIBCConfSupportRaidGroup(void);
int TLIBCConfSupportUbifsVolume(void);

#ifdef __cplusplus
}
#endif

#endif
