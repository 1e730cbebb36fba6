// The atomic rewrite of a settings file and the atomic creation of a new one.
#include "file_rewrite.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tarnsdk/error.h"

namespace tarnsdk {

namespace {

/* Longest target path that the temporary name is built from. */
constexpr size_t kMaxTargetPath = 4095;

/* Flushes and syncs the temporary file, then closes its stream; false with 0x0B00. */
bool finish_output(UniqueFile &output, const struct stat *owner) {
    FILE *stream = output.get();
    int fd = fileno(stream);
    bool ok = std::fflush(stream) == 0;
    // Owner before mode: changing the owner may clear the set-id bits.
    if (ok && owner != nullptr) {
        ok = fchown(fd, owner->st_uid, owner->st_gid) == 0 &&
             fchmod(fd, owner->st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = output.close() == 0 && ok;
    if (!ok) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
    }
    return ok;
}

/* Opens a stream on the temporary file; the TempFile keeps only the name. */
bool open_output(TempFile &temp, UniqueFile &output) {
    FILE *stream = fdopen(temp.fd(), "w");
    if (stream == nullptr) {
        return false;
    }
    temp.release_fd();
    output.reset(stream);
    return true;
}

bool rename_into_place(TempFile &temp, const std::string &target) {
    if (std::rename(temp.path().c_str(), target.c_str()) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_RENAME);
        return false;
    }
    temp.commit();
    sync_parent_directory(target);
    return true;
}

/* Writes the whole contents into the temporary file and renames it over the target, with the
 * owner and mode of owner when given. */
bool fill_and_replace(TempFile &temp, std::string_view contents, const struct stat *owner,
                      const std::string &target) {
    UniqueFile output;
    if (!open_output(temp, output)) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    if (!contents.empty() &&
        std::fwrite(contents.data(), 1, contents.size(), output.get()) != contents.size()) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    return finish_output(output, owner) && rename_into_place(temp, target);
}

} // namespace

void sync_parent_directory(const std::string &path) noexcept {
    // Runs after the rename, so it must not fail for want of memory: the directory name is cut
    // out in a fixed buffer (a longer path only goes without the directory sync).
    char directory[PATH_MAX] = ".";
    if (size_t slash = path.find_last_of('/'); slash != std::string::npos) {
        if (slash + 1 >= sizeof(directory)) {
            return;
        }
        std::memcpy(directory, path.data(), slash + 1);
        directory[slash + 1] = '\0';
    }
    UniqueFd fd(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) {
        // The new contents are already in place; a directory that cannot be synced (some
        // file systems refuse) only weakens durability, so it is not reported as a failure.
        fsync(fd.get());
    }
}

RewriteStart FileRewrite::open(const char *szTarget) {
    target_ = szTarget;
    input_.reset(std::fopen(szTarget, "re"));
    if (!input_) {
        if (errno == ENOENT) {
            return RewriteStart::Missing;
        }
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return RewriteStart::Failed;
    }
    if (fstat(fileno(input_.get()), &status_) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_STAT);
        return RewriteStart::Failed;
    }
    if (S_ISDIR(status_.st_mode)) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return RewriteStart::Failed;
    }
    if (target_.size() > kMaxTargetPath) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return RewriteStart::Failed;
    }
    temp_ = TempFile::beside(target_, 0600);
    if (!temp_ || !open_output(temp_, output_)) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return RewriteStart::Failed;
    }
    reader_.attach(input_.get());
    return RewriteStart::Ready;
}

bool FileRewrite::read_to_end() {
    if (reader_.failed()) {
        TLIBC_ERR_SET(readErrorCode_);
        return false;
    }
    return true;
}

bool FileRewrite::restart() {
    if (!reader_.rewind()) {
        TLIBC_ERR_SET(readErrorCode_);
        return false;
    }
    return true;
}

bool FileRewrite::write(std::string_view bytes) {
    if (bytes.empty()) {
        return true;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), output_.get()) != bytes.size()) {
        TLIBC_ERR_SET(TLIBC_ERR_WRITE);
        return false;
    }
    atLineStart_ = bytes.back() == '\n';
    return true;
}

bool FileRewrite::start_line() {
    return atLineStart_ || write("\n");
}

bool FileRewrite::write_line(std::string_view text) {
    return start_line() && write(text) && write("\n");
}

bool FileRewrite::commit() {
    if (!finish_output(output_, &status_) || !rename_into_place(temp_, target_)) {
        return false;
    }
    input_.reset();
    return true;
}

bool create_file(const char *szPath, std::string_view contents, std::optional<mode_t> exactMode) {
    std::string path(szPath);
    if (path.size() > kMaxTargetPath) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    TempFile temp = TempFile::beside(path, 0666);
    if (!temp || (exactMode && fchmod(temp.fd(), *exactMode) != 0)) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    return fill_and_replace(temp, contents, nullptr, path);
}

bool replace_through_named_temp(const char *szTemp, const char *szTarget,
                                std::string_view contents) {
    struct stat owner {};
    bool targetExists = stat(szTarget, &owner) == 0;
    if (!targetExists && errno != ENOENT) {
        TLIBC_ERR_SET(TLIBC_ERR_STAT);
        return false;
    }
    UniqueFd fd(::open(szTemp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    }
    TempFile temp(std::move(fd), szTemp);
    return fill_and_replace(temp, contents, targetExists ? &owner : nullptr, szTarget);
}

bool FileRewrite::open_existing(const char *szTarget) {
    switch (open(szTarget)) {
    case RewriteStart::Ready:
        return true;
    case RewriteStart::Missing:
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return false;
    case RewriteStart::Failed:
        break;
    }
    return false;
}

} // namespace tarnsdk
