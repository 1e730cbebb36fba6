/*
 * Reads and writes whole small files through the C library's own open and close, with fixed stack
 * buffers, and builds the flash layout and fault counters on top of them. Saving the layout writes
 * a temporary file, renames it over the layout and only then rewrites /proc/mtd from the same
 * layout. Loading refuses text that fills the whole buffer. take_fault counts a per-device decimal
 * counter file down by one each time it fires.
 */
#include "small_file.h"

#include "real_calls.h"
#include "sim_kernel_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarnsim {
namespace {

// Shared by load and save; a layout file of 4096 bytes or more cannot be loaded, since it may have
// been cut short.
constexpr std::size_t kLayoutTextSize = 4096;

/* Closes through the C library's own close, so the descriptor table here stays untouched. */
class RealFd {
  public:
    // The descriptor may be negative when open failed; the destructor then closes nothing.
    explicit RealFd(int fd) : fd_(fd) {}
    ~RealFd() {
        if (fd_ >= 0) {
            real::close(fd_);
        }
    }
    // Copying is deleted so that one descriptor is never closed twice.
    RealFd(const RealFd &) = delete;
    RealFd &operator=(const RealFd &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// write may accept fewer bytes than asked, so this loops until all are written. EINTR retries, and
// any other failure or zero-byte write gives false.
bool write_all(int fd, const char *data, std::size_t length) {
    while (length > 0) {
        ssize_t written = real::write(fd, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// Stops at end of file or when capacity is reached, so a longer file returns exactly capacity and
// callers can treat that as overflow. A read error gives -1 even after some bytes arrived.
ssize_t read_small_file(const char *path, char *out, std::size_t capacity) {
    RealFd fd(real::open(path, O_RDONLY | O_CLOEXEC, 0));
    if (fd.get() < 0) {
        return -1;
    }
    std::size_t used = 0;
    while (used < capacity) {
        ssize_t got = ::read(fd.get(), out + used, capacity - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(used);
}

bool write_small_file(const char *path, const char *data, std::size_t length) {
    RealFd fd(real::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return fd.get() >= 0 && write_all(fd.get(), data, length);
}

void append_small_file(const char *path, const char *data, std::size_t length) {
    RealFd fd(real::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd.get() >= 0) {
        write_all(fd.get(), data, length);
    }
}

bool load_flash_layout(FlashLayout *layout) {
    char text[kLayoutTextSize];
    // Example: a 4096-byte file returns 4096, which equals sizeof(text), so the load fails rather
    // than parsing cut text.
    ssize_t length = read_small_file(kFlashLayoutPath, text, sizeof(text));
    return length >= 0 && static_cast<std::size_t>(length) < sizeof(text) &&
           parse_flash_layout(text, static_cast<std::size_t>(length), layout);
}

bool save_flash_layout(const FlashLayout &layout) {
    char text[kLayoutTextSize];
    std::size_t length = format_flash_layout(layout, text, sizeof(text));
    // The rename replaces the layout in one step, so a reader never sees it half written;
    // /proc/mtd is rewritten only after that succeeds.
    if (length == 0 || !write_small_file(kFlashLayoutTempPath, text, length) ||
        ::rename(kFlashLayoutTempPath, kFlashLayoutPath) != 0) {
        return false;
    }
    length = format_proc_mtd(layout, text, sizeof(text));
    return length != 0 && write_small_file(kProcMtdPath, text, length);
}

// Example: a file holding "3\n" gives 3, is rewritten as "2\n" and returns true. A missing file,
// "0" or text not starting with a digit returns false and leaves the file unchanged. Digits are
// read only up to the first non-digit.
bool take_fault(const char *kind, unsigned index) {
    char path[128];
    int pathLength = std::snprintf(path, sizeof(path), "%s/%s/mtd%u", kFaultDir, kind, index);
    if (pathLength <= 0 || static_cast<std::size_t>(pathLength) >= sizeof(path)) {
        return false;
    }
    char text[24];
    // One byte is kept back for the terminator written below.
    ssize_t length = read_small_file(path, text, sizeof(text) - 1);
    if (length <= 0) {
        return false;
    }
    text[length] = '\0';
    unsigned long remaining = 0;
    for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        remaining = remaining * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    if (remaining == 0) {
        return false;
    }
    int written = std::snprintf(text, sizeof(text), "%lu\n", remaining - 1);
    write_small_file(path, text, static_cast<std::size_t>(written));
    return true;
}

} // namespace tarnsim
