/* The idle timer ("idle3") of WD drives: read and written through a vendor-specific command
 * sequence (vendor mode on, a key sector naming the operation, the timer sector, vendor mode
 * off). A written value is read back within the same vendor mode session. */
#include "hwctrl/disk.h"

#include <cstring>
#include <fcntl.h>

#include "hwctrl/ata_passthrough.h"
#include "unique_fd.h"

namespace {

constexpr unsigned kSectorSize = 512;
constexpr unsigned kTimeoutSeconds = 30;
constexpr uint8_t kDeviceRegister = 0xA0;
constexpr uint8_t kVendorSpecific = 0x80;
constexpr uint8_t kSmart = 0xB0;
constexpr uint8_t kSmartReadLog = 0xD5;
constexpr uint8_t kSmartWriteLog = 0xD6;
constexpr uint8_t kIdentify = 0xEC;
constexpr uint8_t kKeyRead = 1;
constexpr uint8_t kKeyWrite = 2;
/* IDENTIFY DEVICE: the model text starts at word 27. */
constexpr unsigned kModelOffset = 27 * 2;

struct Step {
    uint8_t command;
    uint8_t feature;
    uint8_t nsect;
    uint8_t lbal;
    uint8_t lbam;
    uint8_t lbah;
};

constexpr Step kVendorModeOn{kVendorSpecific, 0x45, 0, 0, 0x44, 0x57};
constexpr Step kVendorModeOff{kVendorSpecific, 0x44, 0, 0, 0x44, 0x57};
constexpr Step kSendKey{kSmart, kSmartWriteLog, 1, 0xBE, 0x4F, 0xC2};
constexpr Step kReadTimer{kSmart, kSmartReadLog, 1, 0xBF, 0x4F, 0xC2};
constexpr Step kWriteTimer{kSmart, kSmartWriteLog, 1, 0xBF, 0x4F, 0xC2};

// Loads one step's registers into a task file and sends it. A non-null sector means one 512-byte
// transfer in the direction rw gives; null means no data.
bool run(int fd, const Step &step, int rw, unsigned char *sector) {
    ata_tf tf;
    tf_init(&tf, step.command, 0, step.nsect);
    // Replaces the device register value that tf_init set.
    tf.dev = kDeviceRegister;
    tf.lob.feat = step.feature;
    tf.lob.lbal = step.lbal;
    tf.lob.lbam = step.lbam;
    tf.lob.lbah = step.lbah;
    return sg16(fd, rw, SG_PIO, &tf, sector, sector != nullptr ? kSectorSize : 0,
                kTimeoutSeconds) == 0;
}

// Builds the key sector that tells the drive whether the next timer sector is a read or a write;
// all other bytes stay zero.
bool send_key(int fd, uint8_t operation) {
    unsigned char key[kSectorSize] = {};
    key[0] = 0x2A;
    key[2] = operation;
    key[4] = 0x02;
    key[6] = 0x0D;
    key[8] = 0x16;
    key[10] = 0x01;
    return run(fd, kSendKey, SG_WRITE, key);
}

// The key must be sent first; the timer is byte 0 of the sector read back.
bool read_timer(int fd, unsigned char &timer) {
    unsigned char sector[kSectorSize] = {};
    if (!send_key(fd, kKeyRead) || !run(fd, kReadTimer, SG_READ, sector)) {
        return false;
    }
    // timer is set only when both commands succeeded.
    timer = sector[0];
    return true;
}

bool write_timer(int fd, unsigned char timer) {
    unsigned char sector[kSectorSize] = {};
    sector[0] = timer;
    unsigned char readBack = 0;
    // The read-back sends its own read key. If the drive accepts the write but keeps a different
    // value, the comparison fails.
    return send_key(fd, kKeyWrite) && run(fd, kWriteTimer, SG_WRITE, sector) &&
           read_timer(fd, readBack) && readBack == timer;
}

bool is_wd_drive(int fd) {
    // IDENTIFY with a count of 1 reads one sector into args + 4.
    unsigned char args[4 + kSectorSize] = {kIdentify, 0, 0, 1};
    if (do_drive_cmd(fd, args, kTimeoutSeconds) != 0) {
        return false;
    }
    const unsigned char *identify = args + 4;
    char model[4];
    // ATA strings hold two characters per word with the bytes swapped, so each pair is exchanged:
    // raw "DW" becomes "WD".
    for (unsigned i = 0; i < sizeof(model); i += 2) {
        model[i] = static_cast<char>(identify[kModelOffset + i + 1]);
        model[i + 1] = static_cast<char>(identify[kModelOffset + i]);
    }
    // Only the first three model characters are compared.
    return std::memcmp(model, "WDC", 3) == 0;
}

/* Opens the drive, checks it and runs `operation` between vendor mode on and off. */
template <typename Operation> int with_vendor_mode(const char *dev, Operation operation) {
    tarnsdk::UniqueFd fd(open(dev, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return -1;
    }
    if (!is_wd_drive(fd.get())) {
        // A failed IDENTIFY also ends up here and is reported as not WD.
        return WD_IDLE_NOT_WD;
    }
    if (!run(fd.get(), kVendorModeOn, SG_WRITE, nullptr)) {
        return WD_IDLE_SEQUENCE_FAILED;
    }
    int result = operation(fd.get()) ? 0 : WD_IDLE_SEQUENCE_FAILED;
    // Vendor mode is switched off even when the operation failed; the result of this step does not
    // change the return value.
    run(fd.get(), kVendorModeOff, SG_WRITE, nullptr);
    return result;
}

} // namespace

extern "C" {

// Returns 0, or -1 for null arguments or a device that cannot be opened, or WD_IDLE_NOT_WD, or
// WD_IDLE_SEQUENCE_FAILED. timer is written only on success.
int TarnWDIdleTimerGet(char *dev, unsigned char *timer) {
    if (dev == nullptr || timer == nullptr) {
        return -1;
    }
    return with_vendor_mode(dev, [&](int fd) { return read_timer(fd, *timer); });
}

// Returns the same codes; here success also means the read-back value matched.
int TarnWDIdleTimerSet(const char *dev, unsigned char timer) {
    if (dev == nullptr) {
        return -1;
    }
    return with_vendor_mode(dev, [&](int fd) { return write_timer(fd, timer); });
}

} // extern "C"
