/* Image copy onto a flash partition device and read-back verification, one chunk at a time so
 * that a device accepting only whole pages gets them and memory stays bounded. Neither erases:
 * the caller erases the partition first. */
#ifndef UPDATER_FILE_COPY_H
#define UPDATER_FILE_COPY_H

#include <cstddef>
#include <cstdint>

/* Chunk sizes the flash routines use for writing and for read-back. */
#define UPDT_COPY_CHUNK 16384
#define UPDT_VERIFY_CHUNK 8192

extern "C" {
/* Copies the whole source onto an existing destination (a device: neither created nor
 * truncated) in chunks of cbChunk bytes. A total other than cbExpected is logged; a source
 * shorter than cbExpected fails.
 * 0 on success, -1 on failure (null path, zero chunk or zero length fail before any open). */
int UPDTCopyFile(const char *szSrc, const char *szDst, int64_t cbExpected, size_t cbChunk);
/* 0 when the device starts with exactly the bytes of the image and the image holds at least
 * cbExpected bytes, -1 otherwise. Only as many device bytes as the image holds are compared. */
int UPDTVerifyFile(const char *szImage, const char *szDevice, int64_t cbExpected, size_t cbChunk);
}

#endif
