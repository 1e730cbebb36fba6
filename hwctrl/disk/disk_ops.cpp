/* Small disk settings: write cache, expansion-unit identity, sleep timers. */
#include <cstdio>
#include <fcntl.h>
#include <fstream>

#include "disk_sysfs.h"
#include "hwctrl/ata_passthrough.h"
#include "hwctrl/disk_config.h"
#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

constexpr uint8_t kSetFeatures = 0xEF;
constexpr uint8_t kWriteCacheOff = 0x82;
constexpr unsigned kTimeoutSeconds = 15;

// Maps a timer type to its attribute name. Any other value gives nullptr, which
// TARNDiskSetSleepTimer refuses.
const char *timer_attribute(TARN_DISK_TIMER_TYPE type) {
    switch (type) {
    case TIMER_STANDBY:
        return "tarn_standby_timer";
    case TIMER_DEEP_SLEEP:
        return "tarn_deep_sleep_timer";
    case TIMER_EUNIT_DEEP_SLEEP:
        return "tarn_eunit_deep_sleep_timer";
    }
    return nullptr;
}

} // namespace

extern "C" {

int TARNSetWcacheOffDiskDev(const char *szDevPath) {
    if (szDevPath == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The device is opened read-only and non-blocking; the command below still goes out through
    // SG_IO.
    tarnsdk::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    ata_tf tf;
    // A non-data command with LBA 0 and no sectors, so tf_init keeps the 28-bit form.
    tf_init(&tf, kSetFeatures, 0, 0);
    tf.lob.feat = kWriteCacheOff;
    // Both a rejected command and a failed ioctl are reported as a system error.
    if (sg16(fd.get(), SG_WRITE, SG_PIO, &tf, nullptr, 0, kTimeoutSeconds) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return -1;
    }
    return 0;
}

int TARNEBoxUnitUniqueGetByDevPath(const char *szDevPath, char *szUnique, int cbUnique) {
    if (szDevPath == nullptr || szUnique == nullptr || cbUnique <= 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::optional<std::string> name = hwctrl::device_name(szDevPath);
    std::optional<std::string> unique =
        name ? hwctrl::read_disk_attribute(*name, "tarn_eunit_unique") : std::nullopt;
    // A missing, unreadable or blank attribute is treated as not found.
    if (!unique || unique->empty()) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // The value and its terminator must both fit: with cbUnique 32, a 31-character value fits and
    // a 32-character one does not.
    if (unique->size() >= static_cast<std::size_t>(cbUnique)) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    std::snprintf(szUnique, static_cast<std::size_t>(cbUnique), "%s", unique->c_str());
    return 0;
}

int TARNDiskSetSleepTimer(const char *szDevPath, TARN_DISK_TIMER_TYPE type, int minutes) {
    const char *attribute = timer_attribute(type);
    // A path without "/" yields no name and so counts as a bad parameter.
    std::optional<std::string> name =
        szDevPath != nullptr ? hwctrl::device_name(szDevPath) : std::nullopt;
    if (attribute == nullptr || !name || minutes < 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The timer is written as a decimal line; 0 is accepted.
    std::ofstream out(hwctrl::disk_attribute_path(*name, attribute));
    out << minutes << '\n';
    // Closing flushes the stream, so the check below also catches a write that failed at flush
    // time.
    out.close();
    if (!out) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    return 0;
}

} // extern "C"
