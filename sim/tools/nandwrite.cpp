/* nandwrite [-p] DEVICE FILE: writes FILE to the start of an erased DEVICE; -p pads the last
   page with erased bytes (0xFF). Exit status 0 on success, 1 otherwise. */
#include "mtd_tool_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Bytes read per pass. Each chunk is checked against the device size before it is written, so an
// image that is too large fails at the chunk that would pass the end, after the earlier chunks are
// already written.
constexpr std::size_t kChunk = 16384;

int usage() {
    std::fprintf(stderr, "usage: nandwrite [-p] DEVICE FILE\n");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    int next = 1;
    bool pad = false;
    // Only the first argument is tested for -p, and exactly DEVICE and FILE must follow; a "-p" in
    // any other place counts as a path.
    if (next < argc && std::strcmp(argv[next], "-p") == 0) {
        pad = true;
        ++next;
    }
    if (argc - next != 2) {
        return usage();
    }
    const std::string devicePath = argv[next];
    const std::string imagePath = argv[next + 1];
    // The image is opened before the device, so a missing image fails before the device is opened
    // for writing.
    tarnsdk::UniqueFd image(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!image) {
        std::fprintf(stderr, "nandwrite: cannot open %s: %s\n", imagePath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    tarnsim::MtdToolDevice device = tarnsim::open_mtd_device("nandwrite", devicePath, O_WRONLY);
    if (!device.fd) {
        return 1;
    }
    std::vector<char> chunk(kChunk);
    unsigned long long total = 0;
    for (;;) {
        ssize_t got = ::read(image.get(), chunk.data(), chunk.size());
        // An interrupted read is retried without counting anything.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            std::fprintf(stderr, "nandwrite: read %s: %s\n", imagePath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (got == 0) {
            break;
        }
        // With a device size of 40000, two full chunks give a total of 32768. A third read of 7232
        // bytes reaches exactly 40000 and is written, while a 7233-byte read is refused.
        if (total + static_cast<unsigned long long>(got) > device.info.size) {
            std::fprintf(stderr, "nandwrite: %s does not fit on %s\n", imagePath.c_str(),
                         devicePath.c_str());
            return 1;
        }
        if (!tarnsim::write_all(device.fd.get(), chunk.data(), static_cast<std::size_t>(got))) {
            std::fprintf(stderr, "nandwrite: write %s: %s\n", devicePath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        total += static_cast<unsigned long long>(got);
    }
    // A writesize of 0 is taken as 1, so the modulo below never divides by zero and no padding is
    // added.
    const unsigned long long page = device.info.writesize != 0 ? device.info.writesize : 1;
    if (pad && total % page != 0) {
        // With a page of 2048 and a total of 5000, 5000 % 2048 = 904, so 1144 bytes of 0xFF are
        // written and the data ends at 6144, three whole pages.
        std::vector<char> erased(page - total % page, static_cast<char>(0xFF));
        if (!tarnsim::write_all(device.fd.get(), erased.data(), erased.size())) {
            std::fprintf(stderr, "nandwrite: pad %s: %s\n", devicePath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
