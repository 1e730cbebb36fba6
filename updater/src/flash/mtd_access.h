/* Raw flash partitions ("/dev/mtdN") and the RedBoot FIS directory: erase, lock, geometry, the
 * directory read, and the appliance MTD driver's requests that move or resize a partition and
 * rewrite a directory entry. Every routine opens the device, does one job and closes it. */
#ifndef UPDATER_MTD_ACCESS_H
#define UPDATER_MTD_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

static_assert(sizeof(struct mtd_info_user) == 32, "MEMGETINFO answers 32 bytes");
static_assert(sizeof(struct erase_info_user) == 8, "erase and lock ranges are 8 bytes");
static_assert(MEMGETINFO == 0x80204D01u && MEMERASE == 0x40084D02u && MEMLOCK == 0x40084D05u &&
                  MEMUNLOCK == 0x40084D06u,
              "standard MTD request numbers");

/* The appliance MTD driver's own requests (payloads below). */
#define TARN_MTD_MODIFY_PARTITION_SIZE 0x40084D16u
#define TARN_MTD_MODIFY_FIS_ENTRY 0x401C4D17u

#define TARN_FIS_NAME_LEN 16
#define TARN_FIS_ENTRY_SIZE 256
/* First byte of the entry that ends the directory (erased flash). */
#define TARN_FIS_END_MARK 0xFF

extern "C" {

/* One RedBoot FIS directory entry as stored in flash (little-endian, like the appliance). */
typedef struct {
    char szName[TARN_FIS_NAME_LEN]; /* zero-padded; not terminated when all 16 bytes are used */
    uint32_t ulFlashBase;           /* address of the partition in flash */
    uint32_t ulMemBase;
    uint32_t ulSize; /* partition size in bytes */
    uint32_t ulEntryPoint;
    uint32_t ulDataLength; /* bytes of image data in the partition */
    uint8_t reserved[212];
    uint32_t ulDescCksum;
    uint32_t ulFileCksum;
} TARN_FIS_ENTRY;

/* Payload of TARN_MTD_MODIFY_FIS_ENTRY: the entry of that name gets the new values. */
typedef struct {
    char szName[TARN_FIS_NAME_LEN]; /* at most 15 characters, zero-filled */
    uint32_t ulFlashBase;
    uint32_t ulSize;
    uint32_t ulDataLength;
} TARN_FIS_ENTRY_UPDATE;

/* Payload of TARN_MTD_MODIFY_PARTITION_SIZE: the partition's new place in flash. */
typedef struct {
    uint32_t ulOffset;
    uint32_t ulSize;
} TARN_MTD_PART_GEOMETRY;

/* One pair of the name-to-device table; a pair with an empty name ends the table. */
typedef struct {
    const char *szName;
    const char *szDevice;
} UPDT_MTD_NAME;

/* Erases the whole partition. 0 or -1. */
int TARNMTDErasePartition(const char *szDevice);
/* Locks (lock 1) or unlocks (any other value) the whole partition. 0 or -1. */
int TARNMTDILock(const char *szDevice, int lock);
/* TARNMTDILock with unlock. */
int TARNMTDUnlock(const char *szDevice);
/* Fills pBuffer (at least 32 bytes) with the device's struct mtd_info_user. 0 or -1. */
int TARNMTDGetDeviceInfo(const char *szDevice, void *pBuffer, size_t cbBuffer);
/* Reads the FIS directory of the device up to its end mark: stores its byte count (entries of
 * 256 bytes) in *pcbDirectory, copies the entries into pBuffer when one is given (none: only
 * the count) and returns the number of entries, or -1. */
int TARNMTDGetPartitionInfo(const char *szDevice, void *pBuffer, size_t cbBuffer,
                            size_t *pcbDirectory);
/* Sends a directory entry update to the driver through the directory partition. 0 or -1. */
int TARNMTDModifyFISEntry(const char *szDevice, const TARN_FIS_ENTRY_UPDATE *pEntry);
/* Moves or resizes the partition of the device in the kernel's partition table. 0 or -1. */
int TARNMTDModifyPartitionSize(const char *szDevice, uint32_t ulOffset, uint32_t ulSize);
/* The device path of a partition name (ignoring letter case) from gMtdNameTable, or null. */
const char *SzUPDTGetDeviceByName(const char *szName);
/* Index of the first of count entries named szName (ignoring letter case), or -1. */
int GetIdxByName(const char *szName, const TARN_FIS_ENTRY *pEntries, int count);
}

static_assert(sizeof(TARN_FIS_ENTRY) == TARN_FIS_ENTRY_SIZE, "FIS entries are 256 bytes");
static_assert(offsetof(TARN_FIS_ENTRY, ulFlashBase) == 16 &&
                  offsetof(TARN_FIS_ENTRY, ulSize) == 24 &&
                  offsetof(TARN_FIS_ENTRY, ulDataLength) == 32 &&
                  offsetof(TARN_FIS_ENTRY, ulDescCksum) == 248,
              "FIS entry layout");
static_assert(sizeof(TARN_FIS_ENTRY_UPDATE) == 28, "FIS entry update is 28 bytes");
static_assert(sizeof(TARN_MTD_PART_GEOMETRY) == 8, "partition geometry is 8 bytes");
static_assert(TARN_MTD_MODIFY_FIS_ENTRY == _IOW('M', 0x17, TARN_FIS_ENTRY_UPDATE),
              "the request number carries the FIS entry update's size");
static_assert(TARN_MTD_MODIFY_PARTITION_SIZE == _IOW('M', 0x16, TARN_MTD_PART_GEOMETRY),
              "the request number carries the geometry record's size");

namespace updt {

/* The entry's name as text: the 16-byte field cut at its first zero byte. */
struct FisName {
    char sz[TARN_FIS_NAME_LEN + 1];
};
FisName fis_name(const TARN_FIS_ENTRY &entry);

/* Flash addresses are 32 bits wide: a partition must end at or below this address. */
constexpr int64_t kFlashAddressEnd = int64_t{1} << 32;

} // namespace updt

#endif
