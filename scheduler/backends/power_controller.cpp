// TARNAutoPowerOnSet: the power-on times to the controller, through the BIOS driver device and
// the serial line.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "power_time_shift.h"
#include "tarnpowerctl.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace tarnsched {

// Converts local wall time to UTC by subtracting the offset in whole minutes and wrapping into one
// day while counting how many days it moved. The weekday bits are then rotated by that shift. For
// example, Monday (bit 1) 01:30 with an offset of +7200 gives -30 minutes, which becomes 1410 with
// shift -1, that is Sunday (bit 0) 23:30.
TARN_POWERON_TIME power_time_to_utc(const TARN_AUTO_POWERON &local, long offsetSeconds) {
    constexpr int kDayMinutes = 24 * 60;
    const int offsetMinutes = static_cast<int>(offsetSeconds / 60);
    int minutes = local.hour * 60 + local.minute - offsetMinutes;
    int dayShift = 0;
    while (minutes < 0) {
        minutes += kDayMinutes;
        --dayShift;
    }
    while (minutes >= kDayMinutes) {
        minutes -= kDayMinutes;
        ++dayShift;
    }
    int weekdays = 0;
    for (int day = 0; day < 7; ++day) {
        if ((local.weekdays & (1 << day)) != 0) {
            // The double modulo keeps a negative shift in 0..6. For example, day 0 with shift -1
            // gives (-1 % 7 + 7) % 7 = 6.
            weekdays |= 1 << (((day + dayShift) % 7 + 7) % 7);
        }
    }
    return {static_cast<uint8_t>(weekdays), static_cast<uint8_t>(minutes / 60),
            static_cast<uint8_t>(minutes % 60), 0};
}

namespace {

constexpr const char *kInfoFile = "/etc/tarninfo.conf";
constexpr const char *kDefaultsFile = "/etc.defaults/tarninfo.conf";

/* Energy saving is on when no LAN port has Wake-on-LAN set ("<port>_wol_options" other than
 * empty or "d"). */
uint32_t energy_saving() {
    char value[64] = "";
    int ports = 1;
    // Without a maxlanport key, one port is assumed; the loop also stops at 16 ports.
    if (TLIBCFileGetKeyValue(kDefaultsFile, "maxlanport", value, sizeof(value), 0) > 0) {
        ports = std::atoi(value);
    }
    for (int port = 0; port < ports && port < 16; ++port) {
        const std::string key = "eth" + std::to_string(port) + "_wol_options";
        value[0] = '\0';
        // Any port whose option is non-empty and not "d" has Wake-on-LAN set, which turns energy
        // saving off.
        if (TLIBCFileGetKeyValue(kInfoFile, key.c_str(), value, sizeof(value), 0) > 0 &&
            value[0] != '\0' && std::string(value) != "d") {
            return 0;
        }
    }
    return 1;
}

// tm_gmtoff is seconds east of UTC; 0 is used when localtime_r fails.
long local_offset_seconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    return localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

bool write_command_byte(char command) {
    tarnsdk::UniqueFd serial(open(TARN_POWER_SERIAL, O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!serial) {
        return false;
    }
    ssize_t written = 0;
    do {
        written = write(serial.get(), &command, 1);
    } while (written < 0 && errno == EINTR);
    return written == 1 && serial.close() == 0;
}

} // namespace
} // namespace tarnsched

// A null pointer is accepted only with count 0, which sends an empty list followed by 'r'. The
// list goes to the BIOS device first, and the command byte is sent only after that request
// succeeds.
extern "C" int TARNAutoPowerOnSet(const TARN_AUTO_POWERON *pTimes, int count) {
    if ((pTimes == nullptr && count != 0) || count < 0 || count > TARN_POWERON_MAX) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    TARN_POWERON_LIST list{};
    list.count = static_cast<uint32_t>(count);
    list.energySaving = tarnsched::energy_saving();
    const long offset = tarnsched::local_offset_seconds();
    for (int i = 0; i < count; ++i) {
        list.times[i] = tarnsched::power_time_to_utc(pTimes[i], offset);
    }
    tarnsdk::UniqueFd bios(open(TARN_BIOS_DEVICE, O_RDWR | O_CLOEXEC));
    // A failed open and a failed device request are both reported as TLIBC_ERR_OPEN.
    if (!bios || ioctl(bios.get(), TARN_BIOS_SET_POWERON, &list) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    if (!tarnsched::write_command_byte(count > 0 ? 's' : 'r')) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    return 0;
}
