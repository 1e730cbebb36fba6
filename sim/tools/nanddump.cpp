/* nanddump [-l LENGTH] [-f FILE] DEVICE: copies the first LENGTH bytes of DEVICE (default and
   at most: the whole device) to FILE (default: standard output). Exit status 0 or 1. */
#include "mtd_tool_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Bytes copied per read: 16 KiB.
constexpr std::size_t kChunk = 16384;

int usage() {
    std::fprintf(stderr, "usage: nanddump [-l LENGTH] [-f FILE] DEVICE\n");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    unsigned long long length = 0;
    bool lengthGiven = false;
    std::string outputPath;
    int option = 0;
    // Both options take an argument; an unknown option or a missing argument makes getopt return
    // '?', which leads to usage.
    while ((option = ::getopt(argc, argv, "l:f:")) != -1) {
        if (option == 'l') {
            char *end = nullptr;
            errno = 0;
            // Base 0, so LENGTH may be written in hex (0x...) or octal as well as decimal.
            length = std::strtoull(optarg, &end, 0);
            if (errno != 0 || end == optarg || *end != '\0') {
                return usage();
            }
            lengthGiven = true;
        } else if (option == 'f') {
            outputPath = optarg;
        } else {
            return usage();
        }
    }
    // Exactly one operand, the device, must remain after the options.
    if (argc - optind != 1) {
        return usage();
    }
    const std::string devicePath = argv[optind];
    tarnsim::MtdToolDevice device = tarnsim::open_mtd_device("nanddump", devicePath, O_RDONLY);
    if (!device.fd) {
        return 1;
    }
    // A LENGTH beyond the device is cut to its size; -l 0 copies nothing but still creates or
    // truncates FILE.
    length =
        lengthGiven ? std::min<unsigned long long>(length, device.info.size) : device.info.size;
    // Standard output is duplicated so that the UniqueFd closes the copy and not descriptor 1
    // itself.
    tarnsdk::UniqueFd output(
        outputPath.empty()
            ? ::dup(STDOUT_FILENO)
            : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!output) {
        // When the failure is on the duplicated standard output, outputPath is empty and the
        // message names no file.
        std::fprintf(stderr, "nanddump: cannot open %s: %s\n", outputPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::vector<char> chunk(kChunk);
    while (length > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(length, kChunk));
        ssize_t got = ::read(device.fd.get(), chunk.data(), want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read that returns 0 before LENGTH bytes are copied counts as a failure, as does a read
        // or write error.
        if (got <= 0 ||
            !tarnsim::write_all(output.get(), chunk.data(), static_cast<std::size_t>(got))) {
            std::fprintf(stderr, "nanddump: copy from %s failed\n", devicePath.c_str());
            return 1;
        }
        // got never exceeds want, so length cannot wrap below zero.
        length -= static_cast<unsigned long long>(got);
    }
    return 0;
}
