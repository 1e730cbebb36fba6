/*
 * Runs the partition tool for one partition of a disk and reads that partition's sector count from
 * the first line it prints.
 */
#include "partition_query.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char *kDevPrefix = "/dev/";

// All five fields must parse; only the sector count is kept, and the width of 127 keeps the device
// name within its buffer.
bool parse_partition_line(const char *szLine, unsigned long long *pSectors) {
    char device[128];
    unsigned long long start = 0;
    unsigned long long end = 0;
    unsigned long long sectors = 0;
    unsigned int type = 0;
    if (sscanf(szLine, "%127s %llu %llu %llu %x", device, &start, &end, &sectors, &type) != 5) {
        return false;
    }
    *pSectors = sectors;
    return true;
}

} // namespace

extern "C" int RCPartitionConfigs(const char *szDisk, int partNo, unsigned long long *pSectors) {
    if (szDisk == nullptr || pSectors == nullptr) {
        return -1;
    }
    // Stripping "/dev/" makes "hda" and "/dev/hda" give the same command.
    if (strncmp(szDisk, kDevPrefix, strlen(kDevPrefix)) == 0) {
        szDisk += strlen(kDevPrefix);
    }
    // The disk names come from this program's own fixed table, never from outside input, so
    // the command line is fixed text.
    std::string command =
        "/sbin/sfdisk -l -uS -N" + std::to_string(partNo) + " /dev/" + szDisk + " 2>/dev/null";
    // The "e" mode flag opens the pipe with close-on-exec.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "re"), &pclose);
    if (!pipe) {
        return -1;
    }
    char line[512];
    // Only the first line is read; no output at all gives -1.
    if (fgets(line, sizeof(line), pipe.get()) == nullptr) {
        return -1;
    }
    return parse_partition_line(line, pSectors) ? 0 : -1;
}
