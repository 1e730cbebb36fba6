/*
 * Defines the shared run settings, with the volume defaulting to "/volume1", and copies values
 * into them cut to their size.
 */
#include "run_settings.h"

#include <cstdio>

extern "C" {

char gszVolumePath[32] = "/volume1";
char gszUpdaterPath[256];
int gUsbBoot;
int gUbifsRoot;
int gEmmcBoot;
int gGroupUpdate;
int gNetworkInstall;
}

void UPDTSettingCopy(char *szSetting, size_t cbSetting, const char *szValue) {
    snprintf(szSetting, cbSetting, "%s", szValue);
}
