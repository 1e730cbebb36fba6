// The process-wide error record and the two log-file helpers that report through it.
#include "tarnsdk/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "file_write_all.h"
#include "unique_fd.h"

namespace {

// Holds the code, source file and line of the last error set; it is one record for the whole
// process, and each set replaces all three fields.
struct ErrorRecord {
    int code = 0;
    const char *file = nullptr;
    int line = 0;
};

ErrorRecord gError;

} // namespace

extern "C" {

void TLIBCErrSetEx(int code, const char *szFile, int line) {
    gError = {code, szFile, line};
}

// Clears the location so that a file and line from an earlier error are not reported with this
// code.
void TLIBCErrSet(int code) {
    gError = {code, nullptr, 0};
}

int TLIBCErrGet(void) {
    return gError.code;
}

const char *TLIBCErrorGetFile(void) {
    return gError.file;
}

int TLIBCErrorGetLine(void) {
    return gError.line;
}

// Appends the text and a newline, creating the file with mode 0644; after a write failure the
// descriptor is still closed by its owner. On success the result is that of close.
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
    if (!tarnsdk::write_all(fd.get(), szText) || !tarnsdk::write_all(fd.get(), "\n")) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return -1;
    }
    fsync(fd.get());
    return fd.close() == 0 ? 0 : -1;
}

// Truncates the file to empty, or creates it; failures return -1 without touching the error
// record.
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
