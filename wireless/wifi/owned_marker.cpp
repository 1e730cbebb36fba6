/*
 * Creates a per-path lock file that records the creating process id, and clears such files once
 * their creator has exited. OwnedMarker creates the file exclusively in its constructor and, in
 * its destructor, unlinks it only if this object created it. CreatorOf reads the id back so that
 * RemoveLeftoverMarker can test whether that process still runs.
 */
#include "owned_marker.h"

#include "unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwireless::wifi {

namespace {

/* The creator's process id, 0 when the marker names none. */
pid_t CreatorOf(const char *path) {
    tarnsdk::UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char text[24] = {};
    if (!fd || read(fd.get(), text, sizeof text - 1) <= 0) {
        return 0;
    }
    long pid = 0;
    return std::sscanf(text, "%ld", &pid) == 1 && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

} // namespace

OwnedMarker::OwnedMarker(const char *path) : path_(path) {
    tarnsdk::UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    owned_ = static_cast<bool>(fd);
    if (owned_) {
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t put = write(fd.get(), pid.data(), pid.size());
    }
}

OwnedMarker::~OwnedMarker() {
    if (owned_) {
        unlink(path_);
    }
}

bool MarkerExists(const char *path) {
    struct stat info {};
    return lstat(path, &info) == 0;
}

void RemoveLeftoverMarker(const char *path) {
    const pid_t creator = CreatorOf(path);
    // Signal 0 sends nothing and only probes the process. EPERM still means a process with that id
    // exists under another user, so the marker is kept.
    if (creator > 0 && (kill(creator, 0) == 0 || errno == EPERM)) {
        return;
    }
    unlink(path);
}

} // namespace tarnwireless::wifi
