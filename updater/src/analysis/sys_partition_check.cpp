// Is the system partition big enough for the unpacked system archive?
#include "analysis.h"

#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <syslog.h>

#include "partition_query.h"
#include "run_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace {

constexpr long long kSlackKiB = 10240;
// Partition 3 must exceed this many sectors before partition 1 may grow at first boot.
constexpr unsigned long long kResizeRoomSectors = 1333331;
// Partition 1 sizes of the layouts that are grown at first boot, and the size they grow to.
constexpr unsigned long long kResizableSectorsA = 530082;
constexpr unsigned long long kResizableSectorsB = 273042;
constexpr long long kResizedCapacityKiB = 361431;

bool raid_capacity(unsigned long long *pKiB) {
    tarnsdk::UniqueFd fd(open("/dev/md0", O_RDONLY | O_CLOEXEC));
    if (!fd) {
        TLIBC_LOG_ERR("Failed to open [%s]", "/dev/md0");
        return false;
    }
    unsigned long long bytes = 0;
    if (ioctl(fd.get(), BLKGETSIZE64, &bytes) != 0) {
        TLIBC_LOG_ERR("Failed to ioctl get size [BLKGETSIZE64]");
        return false;
    }
    *pKiB = bytes / 1024;
    return true;
}

bool partition_resizable(unsigned long long systemSectors) {
    unsigned long long dataSectors = 0;
    if (RCPartitionConfigs("/dev/hda", 3, &dataSectors) != 0) {
        TLIBC_LOG_ERR("RCPartitionConfigs(/dev/hda3) failed");
        return false;
    }
    if (dataSectors <= kResizeRoomSectors) {
        TLIBC_LOG_ERR("System Partition is not resizeable. (%llu)", dataSectors);
        return false;
    }
    return systemSectors == kResizableSectorsA || systemSectors == kResizableSectorsB;
}

bool disk_capacity(unsigned long long *pKiB) {
    unsigned long long sectors = 0;
    if (RCPartitionConfigs("/dev/hda", 1, &sectors) != 0) {
        TLIBC_LOG_ERR("RCPartitionConfigs(/dev/hda1) failed");
        return false;
    }
    *pKiB = partition_resizable(sectors) ? kResizedCapacityKiB : sectors / 2;
    return true;
}

} // namespace

extern "C" int UPDTCheckSysPartition(long long extractSize) {
    if (gUbifsRoot) {
        return 1;
    }
    unsigned long long capacity = 0;
    bool known = TLIBCConfSupportRaid() ? raid_capacity(&capacity) : disk_capacity(&capacity);
    if (!known) {
        return 0;
    }
    // A size too big to add the slack to can never fit; it must not wrap into a small one.
    long long required = extractSize > LLONG_MAX - kSlackKiB ? LLONG_MAX : extractSize + kSlackKiB;
    if (required > 0 && capacity < static_cast<unsigned long long>(required)) {
        // The full 64-bit capacity: unsigned long has only 32 bits on the appliance.
        TLIBC_LOG_ERR("System Partition is not sufficient. (%llu < %lld)", capacity, required);
        return 0;
    }
    return 1;
}
