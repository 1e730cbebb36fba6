#include "file_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "unique_fd.h"

/* Lines of the flash routines carry the routine's name after the source position. */
#define UPDT_LOG_FUNC(func, fmt, ...)                                                              \
    syslog(LOG_ERR, "%s:%d(%s) " fmt, __FILE_NAME__, __LINE__, func, ##__VA_ARGS__)

namespace {

struct FreeDeleter {
    void operator()(char *p) const { free(p); }
};
using ChunkBuffer = std::unique_ptr<char, FreeDeleter>;

tarnsdk::UniqueFd open_logged(const char *szFunc, const char *szPath, int flags) {
    tarnsdk::UniqueFd fd(open(szPath, flags | O_CLOEXEC));
    if (!fd) {
        UPDT_LOG_FUNC(szFunc, "open [%s] error: (%d) %s.", szPath, errno, strerror(errno));
    }
    return fd;
}

/* The image side must be a regular file: a FIFO, device or socket given as image would stall the
 * run. Opened without blocking, checked on the descriptor, then read normally. */
tarnsdk::UniqueFd open_image_logged(const char *szFunc, const char *szPath) {
    tarnsdk::UniqueFd fd = open_logged(szFunc, szPath, O_RDONLY | O_NONBLOCK);
    struct stat status {};
    if (fd && (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
               fcntl(fd.get(), F_SETFL, 0) != 0)) {
        errno = EINVAL;
        UPDT_LOG_FUNC(szFunc, "open [%s] error: (%d) %s.", szPath, errno, strerror(errno));
        fd.reset();
    }
    return fd;
}

ChunkBuffer alloc_logged(const char *szFunc, size_t cbChunk) {
    ChunkBuffer buffer(static_cast<char *>(malloc(cbChunk)));
    if (!buffer) {
        UPDT_LOG_FUNC(szFunc, "malloc [%zd] fail: (%d) %s.", static_cast<ssize_t>(cbChunk), errno,
                      strerror(errno));
    }
    return buffer;
}

/* Reads until cb bytes or the end of the file: a short count means the end was reached.
 * -1 on a read error (errno set). */
ssize_t read_chunk(int fd, char *buffer, size_t cb) {
    size_t done = 0;
    while (done < cb) {
        ssize_t got = read(fd, buffer + done, cb - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

/* One write call (repeated only when interrupted before writing anything). */
ssize_t write_chunk(int fd, const char *buffer, size_t cb) {
    ssize_t written;
    do {
        written = write(fd, buffer, cb);
    } while (written < 0 && errno == EINTR);
    return written;
}

void log_read_error(const char *szFunc, const char *szPath) {
    UPDT_LOG_FUNC(szFunc, "read file [%s] error: (%d) %s.", szPath, errno, strerror(errno));
}

/* A total that differs from the expected length is logged. A longer image is complete; a
 * shorter one (cut or emptied after the plan was made) would leave part of the partition
 * unwritten under a directory entry claiming the full length, so it fails. */
bool check_total(const char *szFunc, const char *szPath, int64_t total, int64_t expected) {
    if (total != expected) {
        UPDT_LOG_FUNC(szFunc, "read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", szPath,
                      static_cast<long long>(total), static_cast<long long>(expected), errno,
                      strerror(errno));
    }
    return total >= expected;
}

} // namespace

extern "C" int UPDTCopyFile(const char *szSrc, const char *szDst, int64_t cbExpected,
                            size_t cbChunk) {
    if (szSrc == nullptr || szDst == nullptr || cbChunk == 0 || cbExpected == 0) {
        return -1;
    }
    tarnsdk::UniqueFd src = open_image_logged(__func__, szSrc);
    if (!src) {
        return -1;
    }
    tarnsdk::UniqueFd dst = open_logged(__func__, szDst, O_WRONLY);
    if (!dst) {
        return -1;
    }
    ChunkBuffer chunk = alloc_logged(__func__, cbChunk);
    if (!chunk) {
        return -1;
    }
    int64_t total = 0;
    for (;;) {
        errno = 0;
        ssize_t cbRead = read_chunk(src.get(), chunk.get(), cbChunk);
        if (cbRead == 0) {
            break;
        }
        if (cbRead < 0) {
            log_read_error(__func__, szSrc);
            return -1;
        }
        if (write_chunk(dst.get(), chunk.get(), static_cast<size_t>(cbRead)) != cbRead) {
            UPDT_LOG_FUNC(__func__, "write file [%s] error: (%d) %s.", szDst, errno,
                          strerror(errno));
            return -1;
        }
        total += cbRead;
    }
    return check_total(__func__, szSrc, total, cbExpected) ? 0 : -1;
}

extern "C" int UPDTVerifyFile(const char *szImage, const char *szDevice, int64_t cbExpected,
                              size_t cbChunk) {
    if (szImage == nullptr || szDevice == nullptr || cbChunk == 0 || cbExpected == 0) {
        return -1;
    }
    tarnsdk::UniqueFd image = open_image_logged(__func__, szImage);
    if (!image) {
        return -1;
    }
    tarnsdk::UniqueFd device = open_logged(__func__, szDevice, O_RDONLY);
    if (!device) {
        return -1;
    }
    ChunkBuffer imageChunk = alloc_logged(__func__, cbChunk);
    if (!imageChunk) {
        return -1;
    }
    ChunkBuffer deviceChunk = alloc_logged(__func__, cbChunk);
    if (!deviceChunk) {
        return -1;
    }
    int64_t total = 0;
    for (;;) {
        errno = 0;
        ssize_t cbRead = read_chunk(image.get(), imageChunk.get(), cbChunk);
        if (cbRead == 0) {
            break;
        }
        if (cbRead < 0) {
            log_read_error(__func__, szImage);
            return -1;
        }
        size_t cb = static_cast<size_t>(cbRead);
        if (read_chunk(device.get(), deviceChunk.get(), cb) != cbRead) {
            log_read_error(__func__, szDevice);
            return -1;
        }
        if (memcmp(imageChunk.get(), deviceChunk.get(), cb) != 0) {
            UPDT_LOG_FUNC(__func__, "compare file [%s] vs [%s] error at offset 0x%lld", szImage,
                          szDevice, static_cast<long long>(total));
            return -1;
        }
        total += cbRead;
    }
    return check_total(__func__, szImage, total, cbExpected) ? 0 : -1;
}
