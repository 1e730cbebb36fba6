/* cksum [-o 3] [FILE...]: prints "CHECKSUM BYTES NAME" per file (without a file: standard input,
   no name). Default algorithm: the POSIX CRC (length included); -o 3: the 32-bit CRC of
   ISO 3309 / Ethernet over the bytes alone. Exit status 1 when a file cannot be read. */
#include "unique_fd.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes read per read() call: 64 KiB.
constexpr std::size_t kChunk = 65536;

/* Table of a CRC-32 polynomial, shifting towards the most (posix) or least significant bit. */
constexpr std::array<std::uint32_t, 256> crc_table(bool msbFirst) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Most-significant-bit-first puts the index in the top eight bits;
        // least-significant-bit-first puts it in the bottom eight.
        std::uint32_t value = msbFirst ? i << 24 : i;
        for (int bit = 0; bit < 8; ++bit) {
            if (msbFirst) {
                // 0x04C11DB7 is the CRC-32 polynomial; 0xEDB88320 below is the same polynomial
                // with its bits reversed, for shifting right.
                value = (value & 0x80000000U) != 0 ? (value << 1) ^ 0x04C11DB7U : value << 1;
            } else {
                value = (value & 1U) != 0 ? (value >> 1) ^ 0xEDB88320U : value >> 1;
            }
        }
        table[i] = value;
    }
    return table;
}

// Both tables are built at compile time.
constexpr auto kPosixTable = crc_table(true);
constexpr auto kIsoTable = crc_table(false);

// Holds the running CRC and byte count; finish is called once after the last add, because it feeds
// more bytes into crc_.
class Checksum {
  public:
    // The ISO CRC starts with all bits set; the POSIX CRC starts with zero.
    explicit Checksum(bool iso) : iso_(iso), crc_(iso ? 0xFFFFFFFFU : 0U) {}

    void add(const unsigned char *data, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            add_byte(data[i]);
        }
        // The count is both printed and, for POSIX, fed into the CRC by finish.
        bytes_ += length;
    }

    std::uint32_t finish() {
        if (iso_) {
            return ~crc_;
        }
        // POSIX appends the length lowest byte first, using only as many bytes as it needs: 300
        // bytes adds 0x2C then 0x01, and an empty input adds nothing.
        for (std::uint64_t length = bytes_; length != 0; length >>= 8) {
            add_byte(static_cast<unsigned char>(length & 0xFF));
        }
        return ~crc_;
    }

    std::uint64_t bytes() const { return bytes_; }

  private:
    void add_byte(unsigned char byte) {
        // ISO shifts right and indexes with the low byte; POSIX shifts left and indexes with the
        // top byte.
        crc_ = iso_ ? (crc_ >> 8) ^ kIsoTable[(crc_ ^ byte) & 0xFF]
                    : (crc_ << 8) ^ kPosixTable[((crc_ >> 24) ^ byte) & 0xFF];
    }

    bool iso_;
    std::uint32_t crc_;
    std::uint64_t bytes_ = 0;
};

// Reads fd to its end and prints the checksum line. A read error prints a message and returns
// false without printing a checksum.
bool print_checksum(int fd, const char *name, bool iso) {
    Checksum sum(iso);
    std::vector<unsigned char> chunk(kChunk);
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            std::fprintf(stderr, "cksum: %s: %s\n", name != nullptr ? name : "-",
                         std::strerror(errno));
            return false;
        }
        if (got == 0) {
            break;
        }
        sum.add(chunk.data(), static_cast<std::size_t>(got));
    }
    std::uint32_t crc = sum.finish();
    // Standard input has no name, so its line has only two fields.
    if (name != nullptr) {
        std::printf("%u %llu %s\n", crc, static_cast<unsigned long long>(sum.bytes()), name);
    } else {
        std::printf("%u %llu\n", crc, static_cast<unsigned long long>(sum.bytes()));
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    int next = 1;
    bool iso = false;
    // -o is recognised only as the first argument and only when another argument follows it; a
    // lone "-o" is read as a file name.
    if (next + 1 < argc && std::strcmp(argv[next], "-o") == 0) {
        if (std::strcmp(argv[next + 1], "3") != 0) {
            std::fprintf(stderr, "cksum: unsupported algorithm %s\n", argv[next + 1]);
            return 1;
        }
        iso = true;
        next += 2;
    }
    if (next == argc) {
        return print_checksum(STDIN_FILENO, nullptr, iso) ? 0 : 1;
    }
    int status = 0;
    for (; next < argc; ++next) {
        // A file that cannot be opened or read sets status 1, but the remaining files are still
        // processed.
        tarnsdk::UniqueFd fd(::open(argv[next], O_RDONLY | O_CLOEXEC));
        if (!fd) {
            std::fprintf(stderr, "cksum: %s: %s\n", argv[next], std::strerror(errno));
            status = 1;
        } else if (!print_checksum(fd.get(), argv[next], iso)) {
            status = 1;
        }
    }
    return status;
}
