/* Process-wide error record of the SDK and the reporting conventions built on it. */
#ifndef TARNSDK_ERROR_H
#define TARNSDK_ERROR_H

#include <syslog.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes: 16-bit values with a zero low byte. */
enum {
    TLIBC_ERR_BUFFER_SMALL = 0x0100,
    TLIBC_ERR_OUT_OF_MEMORY = 0x0200,
    TLIBC_ERR_ACCESS_DENIED = 0x0300,
    TLIBC_ERR_LOCK_TIMEOUT = 0x0400,
    TLIBC_ERR_UNLOCK = 0x0500,
    TLIBC_ERR_NO_SUCH_FILE = 0x0700,
    TLIBC_ERR_OPEN = 0x0900,
    TLIBC_ERR_READ = 0x0A00,
    TLIBC_ERR_WRITE = 0x0B00,
    TLIBC_ERR_LOCK_DIR = 0x0C00,
    TLIBC_ERR_BAD_PARAMETER = 0x0D00,
    TLIBC_ERR_NOT_FOUND = 0x2000,
    TLIBC_ERR_SECTION_NOT_FOUND = 0x2200,
    TLIBC_ERR_STAT = 0x2700,
    TLIBC_ERR_RENAME = 0x2800,
    TLIBC_ERR_NO_SPACE = 0x2900,
    TLIBC_ERR_CHILD = 0x2A00,
    TLIBC_ERR_CHILD_TIMEOUT = 0x2E00,
    TLIBC_ERR_FORMAT = 0x3100,
    TLIBC_ERR_LINE_FORMAT = 0x4000,
    TLIBC_ERR_CONVERSION = 0x8000,
    TLIBC_ERR_SYSTEM = 0x8100,
    TLIBC_ERR_WRONG_KIND = 0xA000,
    TLIBC_ERR_NOT_PERMITTED = 0xD900,
};

/* Stores code, source file name (a literal, never copied) and line. */
void TLIBCErrSetEx(int code, const char *szFile, int line);
/* Stores the code without a position. */
void TLIBCErrSet(int code);
int TLIBCErrGet(void);
const char *TLIBCErrorGetFile(void);
int TLIBCErrorGetLine(void);

/* Appends text and a newline to a log file, synced to disk: 0 or -1. */
int TLIBCErrorLogSet(const char *szFile, const char *szText);
/* Truncates a log file to zero length: 0 or -1. */
int TLIBCErrorLogReset(const char *szFile);

#ifdef __cplusplus
}
#endif

/* Records a failure at the caller's source position. */
#define TLIBC_ERR_SET(code) TLIBCErrSetEx((code), __FILE_NAME__, __LINE__)

/* Format tail and arguments that print the error position: "[0x%04X %s:%d]". */
#define TLIBC_ERR_POS_FMT "[0x%04X %s:%d]"
#define TLIBC_ERR_POS_ARGS TLIBCErrGet(), TLIBCErrorGetFile(), TLIBCErrorGetLine()

/* A diagnostic at priority error that starts with the caller's "%s:%d " position. */
#define TLIBC_LOG_ERR(fmt, ...)                                                                    \
    syslog(LOG_ERR, "%s:%d " fmt, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

#endif
