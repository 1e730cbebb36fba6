/* ATA PASS-THROUGH(16) over SG_IO. */
#include "hwctrl/ata_passthrough.h"

#include <cerrno>
#include <cstring>
#include <scsi/sg.h>
#include <sys/ioctl.h>

namespace {

constexpr uint8_t kPassThrough16 = 0x85;
constexpr uint8_t kProtocolNonData = 3;
constexpr uint8_t kProtocolPioIn = 4;
constexpr uint8_t kProtocolPioOut = 5;
constexpr uint8_t kProtocolDma = 6;
/* Flags byte: transfer length in the sector count, counted in blocks, direction in. */
constexpr uint8_t kLengthInSectorCount = 0x02;
constexpr uint8_t kLengthInBlocks = 0x04;
constexpr uint8_t kDirectionIn = 0x08;

constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr unsigned kDriverSense = 0x08;
constexpr uint8_t kSenseDescriptorFormat = 0x72;
constexpr uint8_t kAtaStatusDescriptor = 0x09;
constexpr uint8_t kAtaStatusError = 0x01;
constexpr uint8_t kAtaStatusDeviceFault = 0x20;
constexpr uint8_t kIdentify = 0xEC;
constexpr unsigned kSectorSize = 512;

void build_cdb(uint8_t (&cdb)[16], int rw, int dma, const ata_tf &tf, unsigned dataBytes) {
    std::memset(cdb, 0, sizeof(cdb));
    uint8_t protocol = dataBytes == 0  ? kProtocolNonData
                       : dma != SG_PIO ? kProtocolDma
                       : rw == SG_READ ? kProtocolPioIn
                                       : kProtocolPioOut;
    cdb[0] = kPassThrough16;
    // Byte 1 holds the protocol shifted above the extend bit: PIO in with a 48-bit task file gives
    // (4 << 1) | 1 = 9.
    cdb[1] = static_cast<uint8_t>((protocol << 1) | (tf.is_lba48 ? 1 : 0));
    if (dataBytes != 0) {
        // Only data commands set the flags byte. A read gives 0x02 | 0x04 | 0x08 = 0x0E and a
        // write gives 0x06.
        cdb[2] = kLengthInSectorCount | kLengthInBlocks | (rw == SG_READ ? kDirectionIn : 0);
    }
    // Even bytes carry the high-order (hob) registers and odd bytes the low-order ones, for the
    // feature, the count and the three LBA bytes.
    cdb[3] = tf.hob.feat;
    cdb[4] = tf.lob.feat;
    cdb[5] = tf.hob.nsect;
    cdb[6] = tf.lob.nsect;
    cdb[7] = tf.hob.lbal;
    cdb[8] = tf.lob.lbal;
    cdb[9] = tf.hob.lbam;
    cdb[10] = tf.lob.lbam;
    cdb[11] = tf.hob.lbah;
    cdb[12] = tf.lob.lbah;
    cdb[13] = tf.dev;
    cdb[14] = tf.command;
}

/* Judges the answer: true when the command succeeded. */
bool command_succeeded(const sg_io_hdr_t &io, const uint8_t *sense, ata_tf &tf) {
    // A host error, or any driver bit other than the sense flag, fails the command outright.
    if (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0) {
        return false;
    }
    // No SCSI status and no sense data means success, and tf keeps its input registers.
    if (io.status == 0 && (io.driver_status & kDriverSense) == 0) {
        return true;
    }
    // Otherwise success can only be judged from an ATA status return descriptor. That needs
    // descriptor-format sense, with that descriptor at byte 8, and at least 22 bytes written so
    // that byte 21 is valid.
    if (io.status != kStatusCheckCondition || io.sb_len_wr < 22 ||
        sense[0] != kSenseDescriptorFormat || sense[8] != kAtaStatusDescriptor) {
        return false;
    }
    const uint8_t *registers = sense + 8;
    // The error register is sense byte 11 and the status is sense byte 21; both are copied back
    // into tf for the caller.
    tf.error = registers[3];
    tf.status = registers[13];
    // Succeeds only when neither the error bit nor the device fault bit is set in the returned
    // status.
    return (tf.status & (kAtaStatusError | kAtaStatusDeviceFault)) == 0;
}

} // namespace

extern "C" {

void tf_init(struct ata_tf *tf, uint8_t ata_op, uint64_t lba, unsigned int nsect) {
    std::memset(tf, 0, sizeof(*tf));
    tf->command = ata_op;
    tf->dev = 0x40;
    tf->lob.nsect = static_cast<uint8_t>(nsect);
    tf->lob.lbal = static_cast<uint8_t>(lba);
    tf->lob.lbam = static_cast<uint8_t>(lba >> 8);
    tf->lob.lbah = static_cast<uint8_t>(lba >> 16);
    // Switches to the 48-bit form when the LBA needs more than 28 bits or the count more than 8
    // bits; e.g. nsect 256 gives hob.nsect 1 and lob.nsect 0.
    if ((lba >> 28) != 0 || nsect > 0xFF) {
        tf->is_lba48 = 1;
        tf->hob.nsect = static_cast<uint8_t>(nsect >> 8);
        tf->hob.lbal = static_cast<uint8_t>(lba >> 24);
        tf->hob.lbam = static_cast<uint8_t>(lba >> 32);
        tf->hob.lbah = static_cast<uint8_t>(lba >> 40);
    } else {
        // In the 28-bit form, bits 24 to 27 of the LBA go into the low nibble of the device
        // register: LBA 0x0A123456 gives 0x40 | 0x0A = 0x4A.
        tf->dev |= static_cast<uint8_t>((lba >> 24) & 0x0F);
    }
}

int sg16(int fd, int rw, int dma, struct ata_tf *tf, void *data, unsigned int data_bytes,
         unsigned int timeout_secs) {
    // A data length without a buffer is refused before anything is sent.
    if (tf == nullptr || (data_bytes != 0 && data == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    uint8_t cdb[16];
    build_cdb(cdb, rw, dma, *tf, data_bytes);
    uint8_t sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof(cdb);
    io.cmdp = cdb;
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.dxfer_direction = data_bytes == 0 ? SG_DXFER_NONE
                         : rw == SG_READ ? SG_DXFER_FROM_DEV
                                         : SG_DXFER_TO_DEV;
    io.dxfer_len = data_bytes;
    io.dxferp = data;
    // SG_IO takes milliseconds, so 15 seconds becomes 15000.
    io.timeout = timeout_secs * 1000;
    // On ioctl failure, errno is left as ioctl set it.
    if (ioctl(fd, SG_IO, &io) != 0) {
        return -1;
    }
    if (!command_succeeded(io, sense, *tf)) {
        // A command the drive rejected is reported as EIO, which keeps it apart from ioctl
        // failures.
        errno = EIO;
        return -1;
    }
    return 0;
}

// args holds the command in byte 0, the feature in byte 2 and the sector count in byte 3. Any data
// is read into args + 4, so the buffer needs 4 + 512 * count bytes.
int do_drive_cmd(int fd, unsigned char *args, unsigned int timeout_secs) {
    if (args == nullptr) {
        errno = EINVAL;
        return -1;
    }
    ata_tf tf;
    unsigned sectors = args[3];
    tf_init(&tf, args[0], 0, sectors);
    tf.lob.feat = args[2];
    if (args[0] == kIdentify) {
        tf.dev = 0xA0;
    }
    // Always a PIO read; a count of 0 sends a non-data command instead.
    return sg16(fd, SG_READ, SG_PIO, &tf, sectors != 0 ? args + 4 : nullptr, sectors * kSectorSize,
                timeout_secs);
}

} // extern "C"
