/* Verification of a boot partition against its checksum list "checksum.tarn": every listed file
 * must have its checksum, its size and its sampled bytes. The results are error numbers of the
 * SDK; the codes below are those the SDK header has no name for. */
#ifndef UPDATER_CHECKSUM_LIST_H
#define UPDATER_CHECKSUM_LIST_H

#define SZ_CHECKSUM_LIST "checksum.tarn"
/* Work file that receives the checksum tool's output for the file being checked. */
#define SZF_CHECKSUM_WORK "/tmp/cksum.tmp"

enum {
    TARN_CKSUM_SEEK = 0x2600,     /* seeking to the sample fails */
    TARN_CKSUM_POSITION = 0x3200, /* sample position below the file size */
    TARN_CKSUM_MISMATCH = 0x3800, /* any mismatch or malformed line */
};

extern "C" {
/* Checks every line of "checksum.tarn" in szDir: 0, or the code of the first failing line
 * (0x0900 unopenable file, 0x2700 status unreadable, 0x8100 checksum tool failed, 0x3200, 0x2600,
 * 0x0A00 short sample read, 0x3800 mismatch or malformed line; also 0x3800 for a list without
 * data lines, or without a matching trailer when fTrailerRequired is set). */
int TARNChecksumListVerify(const char *szDir, int fTrailerRequired);
/* TARNChecksumListVerify without the trailer requirement; 0x3100 for a missing or empty
 * directory name. */
int TARNChecksumDirVerify(const char *szDir);
}

#endif
