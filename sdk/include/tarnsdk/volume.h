/* Volume paths: the root of the volume that holds a path and the kind of that volume, read from
 * the text of the path alone. */
#ifndef TARNSDK_VOLUME_H
#define TARNSDK_VOLUME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Volume kinds (bit values). */
enum {
    TLIB_VOLUME_TYPE_INTERNAL = 0x1,  /* "/volume<N>" and its snapshots "/volume<N>.snap_<M>" */
    TLIB_VOLUME_TYPE_EXPANSION = 0x2, /* "/volumeX<N>": a volume of an expansion unit */
    TLIB_VOLUME_TYPE_USB = 0x4,       /* "/volumeUSB<N>/usbshare..." */
    TLIB_VOLUME_TYPE_SATA = 0x8,      /* "/volumeSATA[<N>]/satashare..." */
};

#define TLIB_VOLUME_ROOT_MAX 128

/* Parsed volume root. */
typedef struct {
    char szRoot[TLIB_VOLUME_ROOT_MAX]; /* e.g. "/volume1", "/volumeUSB1/usbshare1-2" */
    int32_t type;                      /* TLIB_VOLUME_TYPE_* */
} TLIBVOLUME_ROOT, *PTLIBVOLUME_ROOT;

/* Parsed volume number. */
typedef struct {
    int32_t num;  /* volume number */
    int32_t type; /* TLIB_VOLUME_TYPE_* */
} TLIBVOLUME_NUM, *PTLIBVOLUME_NUM;

#ifdef __cplusplus
static_assert(sizeof(TLIBVOLUME_ROOT) == 132, "root text then the kind");
static_assert(sizeof(TLIBVOLUME_NUM) == 8, "number then the kind");
#else
_Static_assert(sizeof(TLIBVOLUME_ROOT) == 132, "root text then the kind");
_Static_assert(sizeof(TLIBVOLUME_NUM) == 8, "number then the kind");
#endif

/* Root and kind of the volume holding a path: 0 when recognised, -1 otherwise. */
int VolumePathParseEx(const char *szPath, PTLIBVOLUME_ROOT pRoot);
/* Number and kind of the volume holding a path: 1 recognised, 0 not supported, -1 bad
 * parameter. */
int TLIBVolumePathNumParse(const char *szPath, PTLIBVOLUME_NUM pNum);

#ifdef __cplusplus
}
#endif

#endif
