/* Version data of the installed system and of a package, and the gate that decides whether the
 * package may be installed over the system. */
#ifndef UPDATER_VERSION_CHECK_H
#define UPDATER_VERSION_CHECK_H

#include <cstddef>
#include <cstdint>

/* Longest model identifier kept; longer ones are cut and compare equal when the kept part is. */
#define UPDT_UNIQUE_MAX 32

extern "C" {

/* The installed system, read below a root directory. version = major * 100 + minor % 100. */
typedef struct {
    char unique[UPDT_UNIQUE_MAX + 1];
    int32_t major;
    int32_t minor;
    int32_t version;
    int32_t buildnumber;
    int32_t buildphase;
} UPDTSysVersion;

/* A package, read from its "VERSION" file. Sizes are in KiB. */
typedef struct {
    char unique[UPDT_UNIQUE_MAX + 1];
    int32_t major;
    int32_t minor;
    int32_t buildphase;
    int32_t buildnumber;
    int32_t version;
    int64_t extractsize;
    int64_t packageextractsize;
    int64_t indexdbextractsize;
} UPDTPatchVersion;

/* Reads "/etc.defaults/tarninfo.conf" and "/etc.defaults/VERSION" below szRoot.
 * 0, or -1 with the result code in *pCode. */
int UPDTGetSysVersion(const char *szRoot, UPDTSysVersion *pSys, int *pCode);
/* Reads the file "VERSION" in szDir. 0, or -1 with the result code in *pCode. */
int UPDTGetPatchVersion(const char *szDir, UPDTPatchVersion *pPatch, int *pCode);
/* The gate: 0 when the package may be installed, or -1 with the result code in *pCode.
 * networkInstall skips the too-old-release rule; allowEqualBuild accepts the same build. */
int UPDTCheckVersion(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch, int networkInstall,
                     int allowEqualBuild, int *pCode);
/* 0 when both model identifiers are equal ignoring case, or -1 with the result code. */
int UPDTCheckModel(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch, int *pCode);
}

static_assert(sizeof(UPDTSysVersion) == 56, "installed system record layout");
static_assert(offsetof(UPDTSysVersion, major) == 36, "installed system record layout");
static_assert(sizeof(UPDTPatchVersion) == 80, "package record layout");
static_assert(offsetof(UPDTPatchVersion, extractsize) == 56, "package record layout");

#endif
