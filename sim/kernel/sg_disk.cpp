/* Emulated ATA disks for SG_IO.
 *
 * The file at the device path describes the drive in "key=value" lines:
 *   model=WDC WD20EARS-00MVWB0   the IDENTIFY DEVICE model text
 *   vendor=yes                   the drive supports the WD vendor mode and its idle timer
 *   idle3=138                    the idle timer until one is written
 *   fail_at=4                    the 4th command sent to this drive (counted over all runs) fails
 * Every command block is appended to /.sim/sgio/NAME.log as hex, followed for data sent to the
 * drive by a blank and the data in hex; a written idle timer is kept in /.sim/sgio/NAME.idle3.
 * A refused or failed command answers CHECK CONDITION with ATA status 0x51 and error ABRT, as a
 * drive does. Nothing here allocates: everything lives on the stack. */
#include "sg_disk.h"

#include "real_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnsim {

namespace {

constexpr const char *kSgioDir = "/.sim/sgio/";
constexpr unsigned kSectorSize = 512;
constexpr std::size_t kPathSize = 256;

struct Drive {
    char name[64];
    char model[41];
    bool vendor;
    int idle3;
    long failAt;
};

/* Vendor mode and the key sent, for the process's current sequence. */
bool gVendorMode = false;
unsigned char gKeyOperation = 0;

bool device_path(int fd, char (&path)[kPathSize]) {
    char link[32];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof(path) - 1);
    if (length <= 0) {
        return false;
    }
    path[length] = '\0';
    return std::strncmp(path, "/dev/", 5) == 0;
}

void sidecar(const Drive &drive, const char *suffix, char (&path)[kPathSize]) {
    std::snprintf(path, sizeof(path), "%s%s.%s", kSgioDir, drive.name, suffix);
}

/* Whole contents of a small file into buffer; the length, or -1. */
ssize_t read_small(const char *path, char *buffer, std::size_t size) {
    int fd = real::open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    ssize_t length = pread(fd, buffer, size - 1, 0);
    real::close(fd);
    if (length >= 0) {
        buffer[length] = '\0';
    }
    return length;
}

void read_drive(int fd, Drive &drive) {
    std::memset(&drive, 0, sizeof(drive));
    drive.failAt = -1;
    char path[kPathSize];
    if (device_path(fd, path)) {
        std::size_t length = std::strlen(path + 5);
        if (length >= sizeof(drive.name)) {
            length = sizeof(drive.name) - 1;
        }
        std::memcpy(drive.name, path + 5, length);
    }
    char text[2048];
    ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
    text[length > 0 ? length : 0] = '\0';
    for (char *line = text; line != nullptr && *line != '\0';) {
        char *end = std::strchr(line, '\n');
        if (end != nullptr) {
            *end = '\0';
        }
        if (std::strncmp(line, "model=", 6) == 0) {
            std::size_t modelLength = std::strlen(line + 6);
            std::memcpy(drive.model, line + 6,
                        modelLength < sizeof(drive.model) ? modelLength : sizeof(drive.model) - 1);
        } else if (std::strcmp(line, "vendor=yes") == 0) {
            drive.vendor = true;
        } else if (std::strncmp(line, "idle3=", 6) == 0) {
            drive.idle3 = std::atoi(line + 6);
        } else if (std::strncmp(line, "fail_at=", 8) == 0) {
            drive.failAt = std::atol(line + 8);
        }
        line = end != nullptr ? end + 1 : nullptr;
    }
    char stored[16];
    sidecar(drive, "idle3", path);
    if (read_small(path, stored, sizeof(stored)) > 0) {
        drive.idle3 = std::atoi(stored);
    }
}

/* Number of commands logged for the drive so far. */
long commands_logged(const Drive &drive) {
    char path[kPathSize];
    sidecar(drive, "log", path);
    int fd = real::open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    long lines = 0;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof(chunk))) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            lines += chunk[i] == '\n' ? 1 : 0;
        }
    }
    real::close(fd);
    return lines;
}

void hex(char *out, const unsigned char *bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

void log_command(const Drive &drive, const unsigned char *cdb, const sg_io_hdr_t &io) {
    char line[16 * 2 + 1 + kSectorSize * 2 + 2];
    std::size_t length = 0;
    hex(line, cdb, 16);
    length = 32;
    if (io.dxfer_direction == SG_DXFER_TO_DEV && io.dxferp != nullptr) {
        std::size_t bytes = io.dxfer_len < kSectorSize ? io.dxfer_len : kSectorSize;
        line[length++] = ' ';
        hex(line + length, static_cast<const unsigned char *>(io.dxferp), bytes);
        length += 2 * bytes;
    }
    line[length++] = '\n';
    char path[kPathSize];
    sidecar(drive, "log", path);
    int fd = real::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        real::write(fd, line, length);
        real::close(fd);
    }
}

void store_idle3(const Drive &drive, unsigned char value) {
    char path[kPathSize];
    sidecar(drive, "idle3", path);
    int fd = real::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char text[8];
        int length = std::snprintf(text, sizeof(text), "%u\n", value);
        real::write(fd, text, static_cast<std::size_t>(length));
        real::close(fd);
    }
}

int answer_good(sg_io_hdr_t &io) {
    io.status = 0;
    io.masked_status = 0;
    io.host_status = 0;
    io.driver_status = 0;
    io.sb_len_wr = 0;
    io.resid = 0;
    return 0;
}

/* CHECK CONDITION with the ATA status return descriptor: status 0x51, error ABRT. */
int answer_abort(sg_io_hdr_t &io) {
    unsigned char sense[22] = {};
    sense[0] = 0x72;
    sense[1] = 0x0B; /* aborted command */
    sense[7] = 14;
    sense[8] = 0x09;
    sense[9] = 0x0C;
    sense[8 + 3] = 0x04;  /* error: ABRT */
    sense[8 + 13] = 0x51; /* status: DRDY DSC ERR */
    std::size_t length = io.mx_sb_len < sizeof(sense) ? io.mx_sb_len : sizeof(sense);
    if (io.sbp != nullptr) {
        std::memcpy(io.sbp, sense, length);
    }
    io.sb_len_wr = static_cast<unsigned char>(length);
    io.status = 0x02;
    io.masked_status = 0x01;
    io.host_status = 0;
    io.driver_status = 0x08; /* sense data present */
    return 0;
}

bool key_is_valid(const unsigned char *key) {
    static const unsigned char kExpected[12] = {0x2A, 0, 0, 0, 0x02, 0, 0x0D, 0, 0x16, 0, 0x01, 0};
    for (unsigned i = 0; i < kSectorSize; ++i) {
        unsigned char expected = i < sizeof(kExpected) ? kExpected[i] : 0;
        if (i != 2 && key[i] != expected) {
            return false;
        }
    }
    return key[2] == 1 || key[2] == 2;
}

void fill_identify(const Drive &drive, unsigned char *sector) {
    std::memset(sector, 0, kSectorSize);
    char model[40];
    std::memset(model, ' ', sizeof(model));
    std::memcpy(model, drive.model, std::strlen(drive.model));
    for (unsigned i = 0; i < sizeof(model); i += 2) {
        sector[54 + i] = static_cast<unsigned char>(model[i + 1]);
        sector[54 + i + 1] = static_cast<unsigned char>(model[i]);
    }
}

bool data_is(const sg_io_hdr_t &io, int direction) {
    return io.dxfer_direction == direction && io.dxferp != nullptr && io.dxfer_len >= kSectorSize;
}

/* One ATA command; false when the drive refuses it. */
bool execute(const Drive &drive, const unsigned char *cdb, sg_io_hdr_t &io) {
    unsigned char feature = cdb[4];
    unsigned char lbal = cdb[8];
    unsigned char lbam = cdb[10];
    unsigned char lbah = cdb[12];
    auto *data = static_cast<unsigned char *>(io.dxferp);
    switch (cdb[14]) {
    case 0xEC:
        if (!data_is(io, SG_DXFER_FROM_DEV)) {
            return false;
        }
        fill_identify(drive, data);
        return true;
    case 0x80:
        if (!drive.vendor || lbam != 0x44 || lbah != 0x57 || (feature != 0x45 && feature != 0x44)) {
            return false;
        }
        gVendorMode = feature == 0x45;
        gKeyOperation = 0;
        return true;
    case 0xB0:
        if (!gVendorMode || lbam != 0x4F || lbah != 0xC2) {
            return false;
        }
        if (feature == 0xD6 && lbal == 0xBE && data_is(io, SG_DXFER_TO_DEV)) {
            gKeyOperation = key_is_valid(data) ? data[2] : 0;
            return gKeyOperation != 0;
        }
        if (feature == 0xD5 && lbal == 0xBF && gKeyOperation == 1 &&
            data_is(io, SG_DXFER_FROM_DEV)) {
            std::memset(data, 0, kSectorSize);
            data[0] = static_cast<unsigned char>(drive.idle3);
            return true;
        }
        if (feature == 0xD6 && lbal == 0xBF && gKeyOperation == 2 && data_is(io, SG_DXFER_TO_DEV)) {
            store_idle3(drive, data[0]);
            return true;
        }
        return false;
    case 0xEF: /* SET FEATURES: write cache on (0x02) or off (0x82) */
        return feature == 0x02 || feature == 0x82;
    default:
        return false;
    }
}

} // namespace

bool sg_disk_handles(int fd, unsigned long request) {
    struct stat info {};
    char path[kPathSize];
    return request == SG_IO && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
           device_path(fd, path);
}

int sg_disk_ioctl(int fd, void *request) {
    auto *io = static_cast<sg_io_hdr_t *>(request);
    if (io == nullptr || io->interface_id != 'S' || io->cmd_len != 16 || io->cmdp == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const unsigned char *cdb = io->cmdp;
    if (cdb[0] != 0x85) {
        return answer_abort(*io);
    }
    Drive drive;
    read_drive(fd, drive);
    long number = commands_logged(drive) + 1;
    log_command(drive, cdb, *io);
    if (number == drive.failAt || !execute(drive, cdb, *io)) {
        return answer_abort(*io);
    }
    return answer_good(*io);
}

} // namespace tarnsim
