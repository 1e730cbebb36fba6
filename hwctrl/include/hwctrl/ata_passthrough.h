/* ATA commands through SG_IO with the SCSI ATA PASS-THROUGH(16) command. */
#ifndef HWCTRL_ATA_PASSTHROUGH_H
#define HWCTRL_ATA_PASSTHROUGH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ata_lba_regs {
    uint8_t feat;
    uint8_t nsect;
    uint8_t lbal;
    uint8_t lbam;
    uint8_t lbah;
};

/* ATA task file: registers sent, and error and status as the drive returned them. */
struct ata_tf {
    uint8_t dev;
    uint8_t command;
    uint8_t error;
    uint8_t status;
    uint8_t is_lba48;
    struct ata_lba_regs lob;
    struct ata_lba_regs hob;
};

enum { SG_READ = 0, SG_WRITE = 1 };
enum { SG_PIO = 0, SG_DMA = 1 };

/* Clears a task file and sets command, LBA (48-bit when it needs more than 28 bits) and
 * sector count. */
void tf_init(struct ata_tf *tf, uint8_t ata_op, uint64_t lba, unsigned int nsect);
/* Runs one command: data of data_bytes read (SG_READ) or written (SG_WRITE), none when 0.
 * 0, or -1 with errno (EIO when the drive or the transport reports a failure). The drive's
 * error and status registers are returned in tf when it reports them. */
int sg16(int fd, int rw, int dma, struct ata_tf *tf, void *data, unsigned int data_bytes,
         unsigned int timeout_secs);
/* A drive command in the HDIO_DRIVE_CMD form: args[0] command, args[2] feature, args[3]
 * sector count, then args[3] * 512 bytes of data read into args + 4. 0 or -1 with errno. */
int do_drive_cmd(int fd, unsigned char *args, unsigned int timeout_secs);

#ifdef __cplusplus
}
#endif

#endif
