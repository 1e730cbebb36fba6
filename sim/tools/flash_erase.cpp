/* flash_erase DEVICE START COUNT: erases COUNT erase blocks from byte offset START (COUNT 0:
   to the end of the device). Exit status 0 when every block was erased, 1 otherwise. */
#include "mtd_tool_device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

// Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal. Empty text, trailing characters
// and overflow (errno ERANGE) are rejected.
bool parse_number(const char *text, unsigned long long *value) {
    char *end = nullptr;
    errno = 0;
    *value = std::strtoull(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char **argv) {
    unsigned long long start = 0;
    unsigned long long count = 0;
    if (argc != 4 || !parse_number(argv[2], &start) || !parse_number(argv[3], &count)) {
        std::fprintf(stderr, "usage: flash_erase DEVICE START COUNT\n");
        return 1;
    }
    // Opened read-write for MEMERASE. On failure open_mtd_device has already printed the reason.
    tarnsim::MtdToolDevice device = tarnsim::open_mtd_device("flash_erase", argv[1], O_RDWR);
    if (!device.fd) {
        return 1;
    }
    const unsigned long long blockSize = device.info.erasesize;
    // The start must fall on an erase block boundary and lie within the device. start equal to the
    // size passes, leaving 0 blocks, so COUNT 0 then erases nothing and succeeds.
    if (blockSize == 0 || start % blockSize != 0 || start > device.info.size) {
        std::fprintf(stderr, "flash_erase: bad start offset %llu for %s\n", start, argv[1]);
        return 1;
    }
    // For example, size 1048576, erase size 131072 and start 262144 give (1048576 - 262144) /
    // 131072 = 6 blocks.
    const unsigned long long available = (device.info.size - start) / blockSize;
    if (count == 0) {
        count = available;
    } else if (count > available) {
        std::fprintf(stderr, "flash_erase: %llu blocks do not fit on %s\n", count, argv[1]);
        return 1;
    }
    for (unsigned long long block = 0; block < count; ++block) {
        // erase_info_user holds start and length as 32-bit values, so the offset is cast down to
        // that width.
        erase_info_user range{static_cast<__u32>(start + block * blockSize),
                              static_cast<__u32>(blockSize)};
        // Stops at the first failing block; blocks erased before it stay erased.
        if (::ioctl(device.fd.get(), MEMERASE, &range) != 0) {
            std::fprintf(stderr, "flash_erase: MEMERASE at 0x%08x on %s: %s\n", range.start,
                         argv[1], std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
