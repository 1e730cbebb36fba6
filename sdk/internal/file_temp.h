/* A file created under a unique name that deletes itself unless it is committed. */
#ifndef TARNSDK_FILE_TEMP_H
#define TARNSDK_FILE_TEMP_H

#include <string>
#include <sys/types.h>
#include <utility>

#include "unique_fd.h"

namespace tarnsdk {

/* Creates a new file from a template whose last six characters are "XXXXXX", which are
 * replaced in place. The mode goes through the process umask like any other creation.
 * Returns the descriptor (close-on-exec) or -1 with errno set. */
int create_unique_file(char *szTemplate, mode_t mode);

class TempFile {
  public:
    TempFile() = default;
    TempFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    TempFile(TempFile &&other) noexcept
        : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, std::string())) {}
    TempFile &operator=(TempFile &&other) noexcept {
        if (this != &other) {
            discard();
            fd_ = std::move(other.fd_);
            path_ = std::exchange(other.path_, std::string());
        }
        return *this;
    }
    ~TempFile() { discard(); }

    /* Creates "<path>.XXXXXX" beside the given path; an empty TempFile (errno set) on failure. */
    static TempFile beside(const std::string &path, mode_t mode);

    explicit operator bool() const { return !path_.empty(); }
    int fd() const { return fd_.get(); }
    const std::string &path() const { return path_; }
    /* Hands the descriptor over (for a stream that will own it); the name is still removed
     * unless committed. */
    int release_fd() { return fd_.release(); }
    /* The file stays: it was renamed into place or handed to the caller. */
    void commit() { path_.clear(); }
    /* Closes and deletes the file now. */
    void discard();

  private:
    UniqueFd fd_;
    std::string path_;
};

} // namespace tarnsdk

#endif
