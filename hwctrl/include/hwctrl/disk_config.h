/* The per-model disk rules of the hardware description applied to every disk present, and the
 * small disk routines they use. */
#ifndef HWCTRL_DISK_CONFIG_H
#define HWCTRL_DISK_CONFIG_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_DISK_CONFIG_FILE "/usr/tarn/etc.defaults/vexad.xml"
#define TARN_DISK_WCACHE_OFF_ACTION "/usr/tarn/bin/tarn_disk_ctl --wcache-off "
#define TARN_DISK_EUNIT_DSLEEP_OFF_ACTION "EUNIT_DSLEEP_OFF"
#define TARN_DISK_DEEP_SLEEP_BLOCK_LIST "/.block_deep_sleep"
#define TARN_DISK_FORCE_WCACHE_ENABLE "/.force_wcache_enable"

/* Where a disk sits: bits of the enumeration's location filter. */
enum {
    TARN_DISK_LOCATION_INTERNAL = 0x1,
    TARN_DISK_LOCATION_EUNIT = 0x2,
    TARN_DISK_LOCATION_USB = 0x4,
    TARN_DISK_LOCATION_SATA = 0x8,
};

typedef enum {
    TIMER_STANDBY = 1,
    TIMER_DEEP_SLEEP = 2,
    TIMER_EUNIT_DEEP_SLEEP = 3,
} TARN_DISK_TIMER_TYPE;

/* One disk rule; szModel "ALL" matches every disk. */
typedef struct _tag_DISK_CTL_INFO {
    char szModel[32];
    char szFirmware[32];
    char szSerial[32];
    char szAction[128];
    char szEunit[32];
} DISK_CTL_INFO;

typedef struct _tag_TARN_DISK_CONTROL {
    int num;
    DISK_CTL_INFO *rgDiskControl;
} TARN_DISK_CONTROL;

typedef struct _tag_TARN_DISK_INFO {
    int id;
    char szDevPath[128];
    char szModel[128];
    unsigned long long ullSizeBytes;
    int iTemperature;
    int location;
    struct _tag_TARN_DISK_INFO *pNext;
} TARN_DISK_INFO;

/* Applies the rules to every disk: 0 after a complete pass; the (non-negative) number of disks
 * when the rules cannot be read or an old block list cannot be deleted; the negative
 * enumeration result when the disks cannot be enumerated. */
int TARNDiskConfigAll(void);
/* 1 when the disk supports deep sleep, 0 when not or unreadable. */
int DiskDeepSleepSupport(const char *devName);

/* The "sd" disks of /sys/block whose location is in the filter, in name order: their number,
 * or -1. The list belongs to the caller (DiskInfoEnumFree). */
int DiskInfoEnum(TARN_DISK_INFO **ppList, int locationFilter);
void DiskInfoEnumFree(TARN_DISK_INFO *pList);
/* The "disk_control" elements of a hardware description: 0 or -1. */
int TARNDiskParseConfigEnum(const char *szFile, TARN_DISK_CONTROL **ppControl);
void TARNDiskParseConfigEnumFree(TARN_DISK_CONTROL *pControl);
/* Switches a drive's write cache off (ATA SET FEATURES): 0 or -1. */
int TARNSetWcacheOffDiskDev(const char *szDevPath);
/* The identifier of the expansion unit holding a disk: 0 or -1 (internal disk). */
int TARNEBoxUnitUniqueGetByDevPath(const char *szDevPath, char *szUnique, int cbUnique);
/* Sets a sleep timer of a disk in minutes, 0 for off: 0 or -1. */
int TARNDiskSetSleepTimer(const char *szDevPath, TARN_DISK_TIMER_TYPE type, int minutes);

#ifdef __cplusplus
}
#endif

#endif
