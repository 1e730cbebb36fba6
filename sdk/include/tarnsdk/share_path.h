/* Shared folder names of paths: which volume and which shared folder an absolute path lies in.
 * Read from the text of the path alone, as the volume paths are (tarnsdk/volume.h). */
#ifndef TARNSDK_SHARE_PATH_H
#define TARNSDK_SHARE_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Splits an absolute path on a volume into the volume root and the name of the shared folder
 * that follows it: "/volume1/photo/2012" gives "/volume1" and "photo". Returns 0; -1 with code
 * 0x2000 when the path lies on no volume or names no folder after the root, 0x0100 when a buffer
 * is too small, 0x0D00 for a missing argument. */
int TARNShareNamePathGet(const char *szPath, char *szVolume, size_t cbVolume, char *szShare,
                         size_t cbShare);

#ifdef __cplusplus
}
#endif

#endif
