// Texts of unknown length in heap buffers that grow as needed.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

#include "arg_check.h"
#include "tarnsdk/str.h"

namespace {

constexpr size_t kCatInitialSize = 1024;
constexpr size_t kCatGrowth = 1024;
constexpr size_t kFormatInitialSize = 256;

/* Formats into buffer (a new one of 256 bytes when null), growing it to the text length + 1
 * when the text does not fit. On failure the buffer is freed and null returned. */
char *format_into(char *buffer, size_t size, size_t *pcbBuf, size_t *pcchOut, const char *format,
                  va_list args) {
    // With a null buffer, any size passed is ignored and 256 bytes are allocated.
    if (buffer == nullptr) {
        size = kFormatInitialSize;
        buffer = static_cast<char *>(malloc(size));
        if (buffer == nullptr) {
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    va_list retry;
    // The first vsnprintf consumes args, so a copy is needed for the second pass.
    va_copy(retry, args);
    int length = vsnprintf(buffer, size, format, args);
    // A length at or above size means the text was cut: 300 characters in 256 bytes regrows the
    // buffer to 301 and formats again.
    if (length >= 0 && static_cast<size_t>(length) >= size) {
        size = static_cast<size_t>(length) + 1;
        auto *grown = static_cast<char *>(realloc(buffer, size));
        if (grown == nullptr) {
            va_end(retry);
            // A failed growth frees the caller's buffer too, so a null result always means the
            // buffer is gone.
            free(buffer);
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        buffer = grown;
        length = vsnprintf(buffer, size, format, retry);
    }
    va_end(retry);
    if (length < 0) {
        free(buffer);
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return nullptr;
    }
    // *pcbBuf gets the buffer's size, and *pcchOut gets the text length without the NUL.
    if (pcbBuf != nullptr) {
        *pcbBuf = size;
    }
    if (pcchOut != nullptr) {
        *pcchOut = static_cast<size_t>(length);
    }
    return buffer;
}

} // namespace

extern "C" {

// Appends szText to a growing heap buffer. When *pszBuf is null, a zeroed buffer of the larger of
// 1024 and length + 1 is created. On a failed growth, the caller keeps the old buffer and its
// size.
int TLIBCStrCat(char **pszBuf, size_t *pcbBuf, const char *szText) {
    if (TLIBC_ARG_INVALID(((void *)0) != pszBuf, pszBuf) ||
        TLIBC_ARG_INVALID(((void *)0) != pcbBuf, pcbBuf) ||
        TLIBC_ARG_INVALID(((void *)0) != szText, szText)) {
        return -1;
    }
    size_t length = strlen(szText);
    if (*pszBuf == nullptr) {
        size_t size = length + 1 > kCatInitialSize ? length + 1 : kCatInitialSize;
        auto *created = static_cast<char *>(calloc(1, size));
        if (created == nullptr) {
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *pszBuf = created;
        *pcbBuf = size;
    }
    // The existing text must end within *pcbBuf bytes; a buffer with no NUL in it is rejected.
    size_t used = strnlen(*pszBuf, *pcbBuf);
    if (TLIBC_ARG_INVALID(used < *pcbBuf, used)) {
        return -1;
    }
    if (used + length + 1 > *pcbBuf) {
        // 1024 more bytes, or the text's own size when it is longer.
        size_t size = *pcbBuf + (length + 1 > kCatGrowth ? length + 1 : kCatGrowth);
        auto *grown = static_cast<char *>(realloc(*pszBuf, size));
        if (grown == nullptr) {
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *pszBuf = grown;
        *pcbBuf = size;
    }
    // The copy includes the NUL of szText.
    memcpy(*pszBuf + used, szText, length + 1);
    return 0;
}

char *TLIBCStrGet(char *szBuf, size_t *pcbBuf, size_t *pcchOut, const char *szFormat, ...) {
    // A buffer of unknown size cannot be used; like a failed formatting, a rejected call
    // frees the buffer, so a null result always means the buffer is gone.
    if (TLIBC_ARG_INVALID(((void *)0) != szFormat, szFormat) ||
        (szBuf != nullptr && TLIBC_ARG_INVALID(((void *)0) != pcbBuf, pcbBuf))) {
        free(szBuf);
        return nullptr;
    }
    va_list args;
    va_start(args, szFormat);
    // The result may be a moved or new buffer, and the caller must use it in place of szBuf.
    char *result =
        format_into(szBuf, szBuf != nullptr ? *pcbBuf : 0, pcbBuf, pcchOut, szFormat, args);
    va_end(args);
    return result;
}

// Returns a new heap text, 256 bytes or longer, that the caller frees with free; it is null on
// failure.
char *TLIBCStrFormat(const char *szFormat, ...) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFormat, szFormat)) {
        return nullptr;
    }
    va_list args;
    va_start(args, szFormat);
    char *result = format_into(nullptr, 0, nullptr, nullptr, szFormat, args);
    va_end(args);
    return result;
}

// Makes *ppData hold at least cbNeed bytes and never shrinks it. Bytes added by growth are zeroed:
// growing from 100 to 160 zeroes bytes 100 to 159.
int TLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed) {
    if (TLIBC_ARG_INVALID(((void *)0) != ppData, ppData) ||
        TLIBC_ARG_INVALID(((void *)0) != pcbAlloc, pcbAlloc) ||
        TLIBC_ARG_INVALID(0 < cbNeed, cbNeed)) {
        return -1;
    }
    if (*ppData == nullptr) {
        void *created = calloc(1, cbNeed);
        if (created == nullptr) {
            TLIBC_LOG_ERR("NULL == *ppData, NULL == malloc(%zd). errno=%d/%m",
                          static_cast<ssize_t>(cbNeed), errno);
            TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *ppData = created;
        *pcbAlloc = cbNeed;
        return 0;
    }
    // A buffer already large enough is returned untouched with its size, even if larger than
    // cbNeed.
    if (*pcbAlloc >= cbNeed) {
        return 0;
    }
    void *grown = realloc(*ppData, cbNeed);
    if (grown == nullptr) {
        TLIBC_LOG_ERR("NULL != *ppData, cbNeed=[%zd] > *pcbAlloc=[%zd]. errno=%d/%m",
                      static_cast<ssize_t>(cbNeed), static_cast<ssize_t>(*pcbAlloc), errno);
        // The caller's buffer does not survive a failed growth.
        free(*ppData);
        *ppData = nullptr;
        *pcbAlloc = 0;
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    memset(static_cast<char *>(grown) + *pcbAlloc, 0, cbNeed - *pcbAlloc);
    *ppData = grown;
    *pcbAlloc = cbNeed;
    return 0;
}

} // extern "C"
