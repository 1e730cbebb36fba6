/*
 * Runs test code in forked children and watches files from outside the library under test. Child
 * forks and optionally chroots, then runs a body and sends the string it returns through a pipe;
 * result() reads that pipe to end of file and then reaps the child. Gate passes a single byte
 * through a pipe made before fork, so one side can block until the other opens it. ApplianceRoot
 * builds a temporary tree that such children chroot into, and OpenObserver collects the names of
 * inotify open events. The free functions probe locks, directory listings, the library's error
 * code, privileges and inode numbers.
 */
#include "file_test_support.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarnsdk/error.h"

namespace filetest {

namespace {

// Loops over partial writes. It returns at the first failed or zero-length write, and the rest
// stays unsent.
void write_all(int fd, const std::string &text) {
    const char *data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

Child::Child(std::function<std::string()> body, const std::string &root) {
    int fds[2];
    // Close-on-exec keeps the pipe out of programs that the body may run.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    // Flushing before fork keeps buffered stdio output from being written by both processes.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(fds[0]);
        std::string text;
        // The chdir("/") moves the working directory into the new root. A failure is reported as
        // text instead of running the body.
        if (!root.empty() && (chroot(root.c_str()) != 0 || chdir("/") != 0)) {
            text = "<chroot failed>";
        } else {
            text = body();
        }
        write_all(fds[1], text);
        // _exit skips exit handlers and stdio flushing in the forked copy of the test process.
        _exit(0);
    }
    ::close(fds[1]);
    output_ = fds[0];
}

// An unfinished child is killed, then reaped through result(), so no zombie is left.
Child::~Child() {
    if (!finished_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        result();
    }
}

std::string Child::result() {
    if (finished_) {
        return result_;
    }
    char buffer[4096];
    ssize_t got;
    // Reads until end of file or a real error, retrying on EINTR.
    while ((got = ::read(output_, buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            result_.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(output_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal or a nonzero exit replaces whatever text arrived with a marker holding the raw
    // status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result_ = "<child died, status " + std::to_string(status) + ">";
    }
    // The result is cached, so later calls return the same text without waiting again.
    finished_ = true;
    return result_;
}

Gate::Gate() {
    if (pipe2(fds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
}

Gate::~Gate() {
    ::close(fds_[0]);
    ::close(fds_[1]);
}

// Each call writes one byte, which releases exactly one wait().
void Gate::open() {
    char byte = 1;
    while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

void Gate::wait() {
    char byte;
    while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

ApplianceRoot::ApplianceRoot() {
    for (const char *dir : {"etc", "etc.defaults", "tmp", "bin"}) {
        std::filesystem::create_directory(dir_.path() / dir);
    }
    // Gives tmp mode 1777: all permissions plus the sticky bit.
    std::filesystem::permissions(dir_.path() / "tmp",
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
}

bool ApplianceRoot::available() {
    return geteuid() == 0;
}

std::string ApplianceRoot::host(const std::string &inside) const {
    // This is plain concatenation, so the inside path must start with '/'.
    return dir_.path().string() + inside;
}

void ApplianceRoot::write(const std::string &inside, const std::string &contents) const {
    tarntest::write_file(host(inside), contents);
}

std::string ApplianceRoot::read(const std::string &inside) const {
    return tarntest::read_file(host(inside));
}

bool ApplianceRoot::install_shell() const {
    std::error_code error;
    // Fails when the host has no /bin/busybox or the copy already exists. The relative link then
    // resolves within /bin inside the root.
    if (!std::filesystem::copy_file("/bin/busybox", host("/bin/busybox"), error)) {
        return false;
    }
    std::filesystem::create_symlink("busybox", host("/bin/sh"), error);
    return !error;
}

OpenObserver::OpenObserver(const std::string &path) {
    // Non-blocking mode lets drain()'s read loop stop when the queue is empty.
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Closes are watched too: they keep successive opens from being merged into one event.
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        throw std::runtime_error("inotify failed for " + path);
    }
}

OpenObserver::~OpenObserver() {
    ::close(fd_);
}

void OpenObserver::drain(int timeoutMs) {
    struct pollfd wanted = {fd_, POLLIN, 0};
    // Only the first event is waited for, up to timeoutMs; a timeout or a poll error records
    // nothing.
    if (poll(&wanted, 1, timeoutMs) <= 0) {
        return;
    }
    // The buffer has room for 64 events with names of maximum length.
    alignas(struct inotify_event) char buffer[64 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    ssize_t got;
    while ((got = ::read(fd_, buffer, sizeof(buffer))) > 0) {
        for (const char *cursor = buffer; cursor < buffer + got;) {
            // The header is copied out: the compiler cannot see the alignment of the records.
            struct inotify_event event;
            std::memcpy(&event, cursor, sizeof(event));
            const char *name = cursor + sizeof(event);
            if ((event.mask & IN_OPEN) != 0) {
                // Names are padded with nulls, so the string stops at the first null. Events on a
                // watched file itself carry len 0 and are recorded as "".
                opened_.emplace_back(event.len > 0 ? name : "");
            }
            cursor += sizeof(event) + event.len;
        }
    }
}

std::vector<std::string> OpenObserver::opened() {
    drain(0);
    return opened_;
}

void OpenObserver::wait_for(size_t count) {
    // 600 rounds of at most 100 ms each come to about a minute.
    for (int round = 0; round < 600 && opened_.size() < count; ++round) {
        drain(100);
    }
}

// A fresh descriptor is opened because flock locks belong to an open file description. The
// non-blocking exclusive attempt fails with EWOULDBLOCK only when another description holds a
// lock. A lock this call does obtain is released by the close. A path that cannot be opened gives
// false.
bool locked_elsewhere(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string error_code() {
    char text[16];
    // Prints as four uppercase hex digits, for example 0x0D00.
    std::snprintf(text, sizeof(text), "0x%04X", TLIBCErrGet());
    return text;
}

bool become_nobody() {
    // Supplementary groups and the gid are dropped first, because after setuid the process may no
    // longer change them.
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

ino_t inode_of(const std::string &path) {
    struct stat status {};
    // Gives 0 when stat fails.
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

} // namespace filetest
