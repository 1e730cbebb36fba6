// The requests go through the C library's open() and ioctl() like any other device access, so
// the kernel's MTD driver (or whatever stands in for it) sees exactly these calls.
#include "mtd_access.h"

#include "flash_context.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <unistd.h>

#include "flash_image_tables.h"
#include "flash_log.h"
#include "unique_fd.h"

namespace {

using tarnsdk::UniqueFd;

/* The directory never holds more entries than an int can count in bytes. */
constexpr size_t kMaxDirectoryEntries = INT_MAX / TARN_FIS_ENTRY_SIZE;

// Returns an empty owner when open() fails, after logging the device path and errno. Every caller
// tests the owner before use and returns -1 itself, so a failed open is never logged twice.
UniqueFd open_read_write(const char *szLabel, const char *szDevice) {
    UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        UPDT_FLASH_LOG(szLabel, "fail to open mtd device %s, errno = %d", szDevice, errno);
    }
    return fd;
}

/* Opens the device read-write and reads its geometry, logging under the routine's label.
 * An empty owner on failure. */
UniqueFd open_with_info(const char *szLabel, const char *szDevice, mtd_info_user *pInfo) {
    UniqueFd fd = open_read_write(szLabel, szDevice);
    // MEMGETINFO is only tried on a descriptor that opened. When it fails, reset() drops the
    // descriptor, so callers check only one condition: an empty owner.
    if (fd && ioctl(fd.get(), MEMGETINFO, pInfo) != 0) {
        UPDT_FLASH_LOG(szLabel, "Could not get MTD device info for %s, errno = %d", szDevice,
                       errno);
        fd.reset();
    }
    return fd;
}

/* Sends a request over the whole device (erase, lock, unlock); the failure line says what was
 * asked ("erase", "lock/unlock"). 0 or -1. */
int whole_device_request(const char *szLabel, const char *szDevice, unsigned long request,
                         const char *szWhat) {
    if (szDevice == nullptr) {
        UPDT_FLASH_LOG(szLabel, "parameter error");
        return -1;
    }
    // Zeroed, so a failed open leaves no stale geometry behind.
    mtd_info_user info{};
    UniqueFd fd = open_with_info(szLabel, szDevice, &info);
    if (!fd) {
        return -1;
    }
    // The range always covers the whole device, from offset 0 for the size MEMGETINFO reported. A
    // 128 KiB partition gives {0, 131072}. The same 8-byte range is the payload for erase, lock
    // and unlock alike.
    erase_info_user range{0, info.size};
    if (ioctl(fd.get(), request, &range) != 0) {
        syslog(LOG_ERR, "Could not %s MTD device: %s, errno = %d\n", szWhat, szDevice, errno);
        return -1;
    }
    return 0;
}

// Used by the routines that only read geometry or the directory; nothing they do needs write
// access.
UniqueFd open_read_only(const char *szLabel, const char *szDevice) {
    UniqueFd fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        UPDT_FLASH_LOG(szLabel, "fail to open mtd device, errno = %d", errno);
    }
    return fd;
}

/* One read of one directory entry; the directory is read an entry at a time. */
ssize_t read_entry(int fd, TARN_FIS_ENTRY *pEntry) {
    ssize_t got;
    // Only a read cut short by a signal is retried. errno is cleared first so that a short read,
    // which sets no errno, is logged by the caller as errno 0 rather than a stale value.
    do {
        errno = 0;
        got = read(fd, pEntry, sizeof(*pEntry));
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

namespace updt {

FisName fis_name(const TARN_FIS_ENTRY &entry) {
    FisName name{};
    // All 16 bytes are copied and index 16 is then set to zero. A name that fills the whole field
    // still ends up as a string, and a zero-padded shorter name ends at its first zero byte.
    memcpy(name.sz, entry.szName, TARN_FIS_NAME_LEN);
    name.sz[TARN_FIS_NAME_LEN] = '\0';
    return name;
}

} // namespace updt

extern "C" int TARNMTDErasePartition(const char *szDevice) {
    return whole_device_request("TARNMTDErasePartition", szDevice, MEMERASE, "erase");
}

extern "C" int TARNMTDILock(const char *szDevice, int lock) {
    // Only exactly 1 locks; 0, 2 or a negative value all unlock.
    return whole_device_request("TARNMTDILock", szDevice, lock == 1 ? MEMLOCK : MEMUNLOCK,
                                "lock/unlock");
}

extern "C" int TARNMTDUnlock(const char *szDevice) {
    return TARNMTDILock(szDevice, 0);
}

extern "C" int TARNMTDGetDeviceInfo(const char *szDevice, void *pBuffer, size_t cbBuffer) {
    constexpr const char *kLabel = "TARNMTDGetDeviceInfo";
    if (szDevice == nullptr || pBuffer == nullptr || cbBuffer < sizeof(mtd_info_user)) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return -1;
    }
    // The whole caller buffer is zeroed before the open. Any failure after this line leaves it all
    // zero, and bytes beyond the first 32 stay zero on success.
    memset(pBuffer, 0, cbBuffer);
    UniqueFd fd = open_read_only(kLabel, szDevice);
    if (!fd) {
        return -1;
    }
    mtd_info_user info{};
    if (ioctl(fd.get(), MEMGETINFO, &info) != 0) {
        UPDT_FLASH_LOG(kLabel, "fail to get mtd size, errno = %d", errno);
        return -1;
    }
    memcpy(pBuffer, &info, sizeof(info));
    return 0;
}

extern "C" int TARNMTDGetPartitionInfo(const char *szDevice, void *pBuffer, size_t cbBuffer,
                                       size_t *pcbDirectory) {
    constexpr const char *kLabel = "TARNMTDGetPartitionInfo";
    // A null pBuffer asks for the count only; cbBuffer is checked only when a buffer is given.
    if (szDevice == nullptr || pcbDirectory == nullptr || (pBuffer != nullptr && cbBuffer < 1)) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return -1;
    }
    UniqueFd fd = open_read_only(kLabel, szDevice);
    if (!fd) {
        return -1;
    }
    auto *pOut = static_cast<unsigned char *>(pBuffer);
    size_t count = 0;
    for (;;) {
        TARN_FIS_ENTRY entry;
        // Any error or short read fails the whole call, including running off the end of the
        // device. A directory is only accepted if an entry starting with the end mark is reached.
        if (read_entry(fd.get(), &entry) != static_cast<ssize_t>(sizeof(entry))) {
            UPDT_FLASH_LOG(kLabel, "failed to read from %s(errno = %d)", szDevice, errno);
            return -1;
        }
        if (static_cast<unsigned char>(entry.szName[0]) == TARN_FIS_END_MARK) {
            break;
        }
        // Room is checked before each copy. With cbBuffer 1000, three entries (768 bytes) fit; the
        // fourth would need 1024, so the call fails. The entry cap keeps count × 256 within an
        // int, so neither the returned count nor the byte count can overflow.
        bool fitsBuffer = pOut == nullptr || (count + 1) * sizeof(entry) <= cbBuffer;
        if (!fitsBuffer || count == kMaxDirectoryEntries) {
            UPDT_FLASH_LOG(kLabel, "not enough memory");
            return -1;
        }
        if (pOut != nullptr) {
            memcpy(pOut + count * sizeof(entry), &entry, sizeof(entry));
        }
        ++count;
    }
    *pcbDirectory = count * sizeof(TARN_FIS_ENTRY);
    return static_cast<int>(count);
}

extern "C" int TARNMTDModifyFISEntry(const char *szDevice, const TARN_FIS_ENTRY_UPDATE *pEntry) {
    constexpr const char *kLabel = "TARNMTDModifyFISEntry";
    if (szDevice == nullptr || pEntry == nullptr) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return -1;
    }
    UniqueFd fd = open_read_write(kLabel, szDevice);
    if (!fd) {
        return -1;
    }
    // The ioctl is given a local copy, so the caller's entry can stay const.
    TARN_FIS_ENTRY_UPDATE request = *pEntry;
    if (ioctl(fd.get(), TARN_MTD_MODIFY_FIS_ENTRY, &request) != 0) {
        syslog(LOG_ERR, "%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", kLabel,
               szDevice, errno);
        return -1;
    }
    return 0;
}

extern "C" int TARNMTDModifyPartitionSize(const char *szDevice, uint32_t ulOffset,
                                          uint32_t ulSize) {
    constexpr const char *kLabel = "TARNMTDModifyPartitionSize";
    if (szDevice == nullptr) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return -1;
    }
    UniqueFd fd = open_read_write(kLabel, szDevice);
    if (!fd) {
        return -1;
    }
    // Offset and size are passed to the driver unchanged; alignment to erase blocks is not checked
    // here.
    TARN_MTD_PART_GEOMETRY geometry{ulOffset, ulSize};
    if (ioctl(fd.get(), TARN_MTD_MODIFY_PARTITION_SIZE, &geometry) != 0) {
        syslog(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", szDevice, errno);
        return -1;
    }
    return 0;
}

namespace updt {

const char *device_by_name(const UPDT_MTD_NAME *pNames, const char *szName) {
    constexpr const char *kLabel = "SzUPDTGetDeviceByName";
    if (szName == nullptr) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return nullptr;
    }
    // The walk stops at a null table, a null name or an empty name, whichever comes first. The
    // first pair that matches wins, so a later duplicate name is never reached.
    for (const UPDT_MTD_NAME *pPair = pNames;
         pPair != nullptr && pPair->szName != nullptr && pPair->szName[0] != '\0'; ++pPair) {
        if (strcasecmp(pPair->szName, szName) == 0) {
            return pPair->szDevice;
        }
    }
    UPDT_FLASH_LOG(kLabel, "unknown partition name [%s]", szName);
    return nullptr;
}

} // namespace updt

extern "C" const char *SzUPDTGetDeviceByName(const char *szName) {
    return updt::device_by_name(gMtdNameTable, szName);
}

extern "C" int GetIdxByName(const char *szName, const TARN_FIS_ENTRY *pEntries, int count) {
    constexpr const char *kLabel = "GetIdxByName";
    if (szName == nullptr || pEntries == nullptr) {
        UPDT_FLASH_LOG(kLabel, "parameter error");
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Comparing through fis_name keeps names that fill all 16 bytes terminated. A count of
        // zero or less matches nothing and ends in the log line and -1.
        if (strcasecmp(updt::fis_name(pEntries[i]).sz, szName) == 0) {
            return i;
        }
    }
    UPDT_FLASH_LOG(kLabel, "unknown partition name [%s]", szName);
    return -1;
}
