/* xz -cd FILE (also -dc, or -d -c): the appliance's decompressor of update archives. Writes the
   data of the .xz file to standard output; exit status 0, 1 when the file cannot be read, is
   not xz data or ends early, or the output cannot be written. */
#include <lzma.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "unique_fd.h"

namespace {

// Size of each of the two stack buffers in run, 64 KiB for input and 64 KiB for output.
constexpr std::size_t kChunk = 64 * 1024;

// Loops because write may take fewer bytes than asked and retries on EINTR. On any other error it
// returns false with errno left set for the caller's strerror.
bool write_all(const std::uint8_t *data, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Owns one lzma_stream, and the destructor calls lzma_end even when run failed or never ran.
// Copying is deleted, because two copies would both end the same decoder state.
class Decoder {
  public:
    Decoder() = default;
    ~Decoder() { lzma_end(&stream_); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    /* Decodes the whole file to standard output; an error text or nullptr. */
    const char *run(int fd) {
        // UINT64_MAX sets no memory limit. LZMA_CONCATENATED decodes several .xz streams in a row,
        // and it reports LZMA_STREAM_END only after LZMA_FINISH, once input is exhausted.
        if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
            return "cannot set up the decoder";
        }
        std::uint8_t in[kChunk];
        std::uint8_t out[kChunk];
        lzma_action action = LZMA_RUN;
        stream_.next_out = out;
        stream_.avail_out = sizeof(out);
        for (;;) {
            // A read happens only when the decoder has used up its input and end of file has not
            // been seen yet; after that, calls continue on the remaining data.
            if (stream_.avail_in == 0 && action == LZMA_RUN) {
                ssize_t got = ::read(fd, in, sizeof(in));
                if (got < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    return std::strerror(errno);
                }
                stream_.next_in = in;
                stream_.avail_in = static_cast<std::size_t>(got);
                // A zero-byte read switches to LZMA_FINISH, and no further reads happen. A file
                // cut short then makes lzma_code report LZMA_BUF_ERROR instead of waiting for more
                // input.
                action = got == 0 ? LZMA_FINISH : LZMA_RUN;
            }
            lzma_ret result = lzma_code(&stream_, action);
            // Output is flushed only when the buffer is full or the stream has ended, so writes go
            // out in 64 KiB blocks except the last one.
            if (stream_.avail_out == 0 || result == LZMA_STREAM_END) {
                if (!write_all(out, sizeof(out) - stream_.avail_out)) {
                    return std::strerror(errno);
                }
                stream_.next_out = out;
                stream_.avail_out = sizeof(out);
            }
            if (result == LZMA_STREAM_END) {
                return nullptr;
            }
            if (result == LZMA_FORMAT_ERROR) {
                return "File format not recognized";
            }
            if (result == LZMA_BUF_ERROR) {
                return "Unexpected end of input";
            }
            // Any other result code is reported as corrupt data.
            if (result != LZMA_OK) {
                return "Compressed data is corrupt";
            }
        }
    }

  private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

// Every argument but the last must start with '-', and their letters are joined. The joined
// letters may hold only c and d and must contain both: "-cd", "-d -c" and "-ccd" pass, while "-c
// FILE" and "-cx FILE" fail.
bool decompress_to_stdout_options(int argc, char **argv) {
    std::string flags;
    for (int i = 1; i < argc - 1; ++i) {
        if (argv[i][0] != '-') {
            return false;
        }
        flags += argv[i] + 1;
    }
    return argc >= 3 && flags.find_first_not_of("cd") == std::string::npos &&
           flags.find('c') != std::string::npos && flags.find('d') != std::string::npos;
}

} // namespace

int main(int argc, char **argv) {
    if (!decompress_to_stdout_options(argc, argv)) {
        std::fprintf(stderr, "usage: xz -cd FILE\n");
        return 1;
    }
    const char *path = argv[argc - 1];
    tarnsdk::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        std::fprintf(stderr, "xz: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    Decoder decoder;
    if (const char *error = decoder.run(fd.get()); error != nullptr) {
        std::fprintf(stderr, "xz: %s: %s\n", path, error);
        return 1;
    }
    return 0;
}
