/* Size of a disk partition as the partition tool reports it. */
#ifndef UPDATER_PARTITION_QUERY_H
#define UPDATER_PARTITION_QUERY_H

extern "C" {
/* Number of 512-byte sectors of partition number partNo of disk (with or without "/dev/").
 * 0, or -1 when the tool gave no usable line. */
int RCPartitionConfigs(const char *szDisk, int partNo, unsigned long long *pSectors);
}

#endif
