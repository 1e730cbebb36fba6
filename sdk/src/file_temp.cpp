// Unique file creation shared by the rewrite procedure and TLIBCFileTempfileOpen.
#include "file_temp.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <unistd.h>

#include "arg_check.h"
#include "file_stream.h"
#include "str_nothrow.h"
#include "tarnsdk/file.h"

namespace tarnsdk {

namespace {

constexpr char kTemplateTail[] = "XXXXXX";
constexpr size_t kTailLength = sizeof(kTemplateTail) - 1;
constexpr int kNameAttempts = 100;

void fill_random_name(char *tail) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char noise[kTailLength];
    if (getrandom(noise, sizeof(noise), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(noise))) {
        // Early boot without entropy: names only need to differ, O_EXCL keeps them unique.
        // A 64-bit generator on every architecture (unsigned long has 32 bits on ARM).
        uint64_t seed = static_cast<uint64_t>(getpid()) ^ reinterpret_cast<uintptr_t>(tail) ^
                        static_cast<uint64_t>(clock());
        for (unsigned char &byte : noise) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    for (size_t i = 0; i < kTailLength; ++i) {
        tail[i] = kLetters[noise[i] % (sizeof(kLetters) - 1)];
    }
}

} // namespace

int create_unique_file(char *szTemplate, mode_t mode) {
    size_t length = std::strlen(szTemplate);
    if (length < kTailLength ||
        std::strcmp(szTemplate + length - kTailLength, kTemplateTail) != 0) {
        errno = EINVAL;
        return -1;
    }
    char *tail = szTemplate + length - kTailLength;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fill_random_name(tail);
        int fd = open(szTemplate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

TempFile TempFile::beside(const std::string &path, mode_t mode) {
    std::string name = path + "." + kTemplateTail;
    int fd = create_unique_file(name.data(), mode);
    if (fd < 0) {
        return {};
    }
    return {UniqueFd(fd), std::move(name)};
}

void TempFile::discard() {
    fd_.reset();
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
}

} // namespace tarnsdk

extern "C" FILE *TLIBCFileTempfileOpen(char *szTemplate) {
    if (TLIBC_ARG_INVALID(((void *)0) != szTemplate, szTemplate)) {
        return nullptr;
    }
    return tarnsdk::no_throw<FILE *>(nullptr, [&]() -> FILE * {
        // The name is copied before the file exists, so that no allocation can fail while a
        // created file has no owner to remove it.
        std::string path(szTemplate);
        int fd = tarnsdk::create_unique_file(path.data(), 0600);
        path.copy(szTemplate, path.size());
        if (fd < 0) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return nullptr;
        }
        tarnsdk::TempFile temp(tarnsdk::UniqueFd(fd), std::move(path));
        FILE *stream = fdopen(temp.fd(), "w");
        if (stream == nullptr) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return nullptr;
        }
        temp.release_fd();
        temp.commit();
        return stream;
    });
}
