// Runs the flash access routines of the updater against an MTD character device and prints
// what the device did, one "mtd: CHECK: RESULT" line each, so the kernel's own MTD driver and
// the emulated appliance can be held to the same lines. Usage: mtd_probe DEVICE
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "mtd_access.h"
#include "unique_fd.h"

namespace {

using tarnsdk::UniqueFd;

// Each check prints one "mtd: CHECK: RESULT" line on stdout, which is the form the emulation test
// looks for.
void report(const char *check, const std::string &result) {
    printf("mtd: %s: %s\n", check, result.c_str());
}

// A nonzero rc is explained from errno, so this must run right after the failing call; the result
// reads, for example, "refused (EINVAL)".
std::string errno_result(int rc) {
    return rc == 0 ? "ok" : std::string("refused (") + strerrorname_np(errno) + ")";
}

std::vector<unsigned char> read_at(int fd, off_t offset, size_t length) {
    std::vector<unsigned char> bytes(length);
    ssize_t got = pread(fd, bytes.data(), length, offset);
    // A failed pread gives an empty vector and a short read keeps only the bytes read, so callers
    // compare the size to catch both cases.
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
}

std::string write_result(int fd, const std::vector<unsigned char> &bytes, off_t offset) {
    ssize_t put = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (put < 0) {
        return errno_result(-1);
    }
    // A partial write is reported with its count, for example "short 4096".
    return put == static_cast<ssize_t>(bytes.size()) ? "ok" : "short " + std::to_string(put);
}

std::string erase_result(int fd, uint32_t start, uint32_t length) {
    erase_info_user range{start, length};
    return errno_result(ioctl(fd, MEMERASE, &range));
}

/* How a second write over written flash was stored, without an erase between. */
std::string rewrite_outcome(const std::vector<unsigned char> &old,
                            const std::vector<unsigned char> &next,
                            const std::vector<unsigned char> &stored) {
    // "old AND new" needs the same length and each stored byte equal to old & new; "new bytes
    // stored" takes precedence when both match.
    bool isAnd = stored.size() == old.size();
    bool isNew = stored == next;
    for (size_t i = 0; isAnd && i < old.size(); ++i) {
        isAnd = stored[i] == (old[i] & next[i]);
    }
    return isNew ? "new bytes stored" : isAnd ? "old AND new stored" : "other";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: mtd_probe DEVICE\n");
        return 2;
    }
    const char *device = argv[1];

    mtd_info_user info{};
    if (TARNMTDGetDeviceInfo(device, &info, sizeof(info)) != 0) {
        report("get info", "failed");
        return 1;
    }
    report("type", std::to_string(info.type));
    report("get info", "size " + std::to_string(info.size) + ", erase size " +
                           std::to_string(info.erasesize) + ", write size " +
                           std::to_string(info.writesize));
    report("writeable flag", (info.flags & MTD_WRITEABLE) ? "set" : "clear");

    // The library erase runs before the device is opened here; the full read below checks that it
    // left only 0xFF.
    report("erase partition", TARNMTDErasePartition(device) == 0 ? "ok" : "failed");
    UniqueFd fd(open(device, O_RDWR | O_CLOEXEC));
    if (!fd) {
        report("open", errno_result(-1));
        return 1;
    }
    std::vector<unsigned char> all = read_at(fd.get(), 0, info.size);
    // A read shorter than info.size counts as not erased, even if every byte that was read is
    // 0xFF.
    bool allErased = all.size() == info.size;
    for (unsigned char byte : all) {
        allErased = allErased && byte == 0xFF;
    }
    report("erased to 0xFF", allErased ? "yes" : "no");

    // The call gets no buffer; if it does not set directoryBytes, 1 is printed.
    size_t directoryBytes = 1;
    int entries = TARNMTDGetPartitionInfo(device, nullptr, 0, &directoryBytes);
    report("directory of erased flash",
           std::to_string(entries) + " entries, " + std::to_string(directoryBytes) + " bytes");

    std::vector<unsigned char> first(info.erasesize);
    std::vector<unsigned char> second(info.erasesize);
    // Byte i differs between the two patterns: i=0 gives 3 and 0xFF, and i=1 gives 10 and 0xF2
    // (~13 truncated to a byte).
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<unsigned char>(i * 7 + 3);
        second[i] = static_cast<unsigned char>(~(i * 13));
    }
    report("write after erase", write_result(fd.get(), first, 0));
    report("read back", read_at(fd.get(), 0, first.size()) == first ? "same" : "differs");
    // The second pattern goes over the first with no erase between, and rewrite_outcome classifies
    // what was read back.
    report("write without erase", write_result(fd.get(), second, 0));
    report("stored after write without erase",
           rewrite_outcome(first, second, read_at(fd.get(), 0, second.size())));

    // Offset 1 is not a multiple of erasesize; the next check uses a length one byte over a block,
    // 0x20001 for 128 KiB blocks.
    report("misaligned erase start", erase_result(fd.get(), 1, info.erasesize));
    report("misaligned erase length", erase_result(fd.get(), 0, info.erasesize + 1));
    // With size 0x40000 and erase size 0x20000, the range runs from 0x20000 to 0x60000, one block
    // past the end.
    report("erase past the end",
           erase_result(fd.get(), info.size - info.erasesize, 2 * info.erasesize));
    // The range starts exactly at the device size, so none of it lies inside the device.
    report("erase at the end", erase_result(fd.get(), info.size, info.erasesize));
    report("erase of one block", erase_result(fd.get(), info.erasesize, info.erasesize));
    report("write at the end", write_result(fd.get(), first, info.size));
    // Both end of file and a failed pread print "0 bytes".
    report("read at the end", std::to_string(read_at(fd.get(), info.size, 16).size()) + " bytes");

    // The library's lock and unlock run first, then raw MEMLOCK and MEMUNLOCK requests over the
    // whole device through the open fd.
    report("lock", TARNMTDILock(device, 1) == 0 ? "ok" : "failed");
    report("unlock", TARNMTDUnlock(device) == 0 ? "ok" : "failed");
    erase_info_user whole{0, info.size};
    report("lock request", errno_result(ioctl(fd.get(), MEMLOCK, &whole)));
    report("unlock request", errno_result(ioctl(fd.get(), MEMUNLOCK, &whole)));
    return 0;
}
