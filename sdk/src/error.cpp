// The process-wide error record and the two log-file helpers that report through it.
#include "tarnsdk/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "unique_fd.h"

namespace {

struct ErrorRecord {
    int code = 0;
    const char *file = nullptr;
    int line = 0;
};

ErrorRecord gError;

bool write_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

extern "C" {

void TLIBCErrSetEx(int code, const char *szFile, int line) { gError = {code, szFile, line}; }

void TLIBCErrSet(int code) { gError = {code, nullptr, 0}; }

int TLIBCErrGet(void) { return gError.code; }

const char *TLIBCErrorGetFile(void) { return gError.file; }

int TLIBCErrorGetLine(void) { return gError.line; }

int TLIBCErrorLogSet(const char *szFile, const char *szText) {
    if (szFile == nullptr || szText == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    tarnsdk::UniqueFd fd(open(szFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    if (!write_all(fd.get(), szText, strlen(szText)) || !write_all(fd.get(), "\n", 1)) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    fsync(fd.get());
    return fd.close() == 0 ? 0 : -1;
}

int TLIBCErrorLogReset(const char *szFile) {
    if (szFile == nullptr) {
        return -1;
    }
    tarnsdk::UniqueFd fd(open(szFile, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        return -1;
    }
    fsync(fd.get());
    return fd.close() == 0 ? 0 : -1;
}

} // extern "C"
