/* Decompression of the system archive with progress while it runs. */
#ifndef UPDATER_XZ_EXTRACT_H
#define UPDATER_XZ_EXTRACT_H

extern "C" {
/* Runs "/usr/bin/xz -cd SOURCE > TARGET" in a child and, while it runs, reports progress "C"
 * from 0 to 70 as the target grows towards extractSize KiB. 0 when xz succeeded, else -1. */
int UPDTExtractWithProgress(const char *szSource, const char *szTarget, long long extractSize);
}

#endif
