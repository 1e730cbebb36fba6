/* Process-wide settings of one updater run, set at start and read by every stage. */
#ifndef UPDATER_RUN_SETTINGS_H
#define UPDATER_RUN_SETTINGS_H

#include <cstddef>

extern "C" {

extern char gszVolumePath[32];
extern char gszUpdaterPath[256];
extern int gUsbBoot;
extern int gUbifsRoot;
extern int gEmmcBoot;
extern int gGroupUpdate;
extern int gNetworkInstall;
}

/* Result codes of the program (its exit status and the number of the final progress record). */
enum UpdtResult {
    UPDT_OK = 0,
    UPDT_ERR_OPEN_CWD = 1,
    UPDT_ERR_RETURN_CWD = 2,
    UPDT_ERR_CHDIR = 3,
    UPDT_ERR_MOUNT_ROOT = 5,
    UPDT_ERR_SYS_VERSION = 6,
    UPDT_ERR_PATCH_VERSION = 7,
    UPDT_ERR_SYS_MODEL = 8,
    UPDT_ERR_PATCH_MODEL = 9,
    UPDT_ERR_BUILD_NUMBER = 10,
    UPDT_ERR_MODEL_MISMATCH = 12,
    UPDT_ERR_MAJOR_TOO_OLD = 13,
    UPDT_ERR_BACKUP = 15,
    UPDT_ERR_SPACE = 16,
    UPDT_ERR_FIS_DIRECTORY = 18,
    UPDT_ERR_PATCH_PLAN = 19,
    UPDT_ERR_TOO_OLD = 20,
    /* The same number ends a run whose boot images could not be written (rolled back). */
    UPDT_ERR_BOOT_MEDIA_WRITE = 20,
    UPDT_ERR_BOOT_MEDIA = 21,
    UPDT_ERR_DRIVER_BUFFER = 23,
    UPDT_ERR_STAGING = 26,
    UPDT_ERR_GENERIC = -1,
};

/* Copies text into a fixed setting, cutting it to the setting's size. */
void UPDTSettingCopy(char *szSetting, size_t cbSetting, const char *szValue);

#endif
