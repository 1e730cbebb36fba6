#include "smb_option_file.h"

#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "smb_options.h"
#include "tarnsdk/section.h"
#include "unique_fd.h"

namespace smbadv {

namespace {

constexpr std::size_t kMaxOptionFileBytes = 4 * 1024 * 1024;

bool read_whole(int fd, std::string &contents) {
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > kMaxOptionFileBytes) {
            return false;
        }
    }
}

bool write_whole(int fd, const std::string &contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

/* The file's bytes and mode; false when it cannot be read or holds NUL bytes (not a text file
 * the section routines could handle). A missing file reads as empty with errno ENOENT. */
bool load_text(const char *path, std::string &contents, mode_t &mode) {
    tarnsdk::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        return false;
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !read_whole(fd.get(), contents)) {
        errno = EINVAL;
        return false;
    }
    mode = status.st_mode & 07777;
    if (contents.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    return true;
}

/* How many times the text holds the header of section "global". */
int global_headers(const std::string &contents) {
    int count = 0;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        end = end == std::string::npos ? contents.size() : end;
        if (TLIBCFileMatchSection(contents.substr(start, end - start).c_str(), kSection) == 1) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

/* The file as text fit for a rewrite of its section "global": readable, text, and with that
 * section at most once (with two, which one the server takes is unclear, and a rewrite would
 * lose one of them). */
bool load_options(const char *path, std::string &contents, mode_t &mode) {
    if (!load_text(path, contents, mode)) {
        return false;
    }
    if (global_headers(contents) > 1) {
        errno = EINVAL;
        return false;
    }
    return true;
}

bool sync_directory_of(const char *path) {
    std::vector<char> copy(path, path + std::strlen(path) + 1);
    tarnsdk::UniqueFd dir(open(dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && fsync(dir.get()) == 0;
}

/* A fresh copy of the current file as the temporary file, so the section rewrite starts from
 * everything the file holds. */
bool copy_to_temporary(const std::string &temporary, const std::string &contents, mode_t mode) {
    tarnsdk::UniqueFd fd(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd && fchmod(fd.get(), mode) == 0 && write_whole(fd.get(), contents) &&
           fsync(fd.get()) == 0 && fd.close() == 0;
}

} // namespace

SectionRead read_global(const char *path, PTLIBSZHASH *ppGlobal) {
    std::string contents;
    mode_t mode = 0;
    if (!load_options(path, contents, mode)) {
        return errno == ENOENT ? SectionRead::Missing : SectionRead::Unusable;
    }
    return TLIBCFileGetSection(path, kSection, ppGlobal) < 0 ? SectionRead::Unusable
                                                             : SectionRead::Read;
}

bool write_global(const char *path, const TLIBSZHASH *global) {
    std::string contents;
    mode_t mode = 0644;
    if (!load_options(path, contents, mode) && errno != ENOENT) {
        return false;
    }
    const std::string temporary = std::string(path) + ".tmp";
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    if (!copy_to_temporary(temporary, contents, mode)) {
        unlink(temporary.c_str());
        return false;
    }
    auto *hash = const_cast<PTLIBSZHASH>(global);
    int written = TLIBCFileSetSection(temporary.c_str(), kSection, nullptr, hash, kLineFormat);
    if (written == 0) {
        written = TLIBCFileAddSection(temporary.c_str(), kSection, hash, kLineFormat);
    }
    if (written != 1 || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return sync_directory_of(path);
}

} // namespace smbadv
