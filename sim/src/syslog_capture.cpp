/*
 * Binds the appliance's /dev/log datagram socket from outside the root and appends each received
 * record to the capture file. The constructor opens the file, removes a leftover socket and binds.
 * relay_until_exit then polls the socket together with a process descriptor. It drains the socket
 * whenever it is readable and once more after the process ends. The destructor unlinks the socket.
 * All datagrams are read into one reused buffer.
 */
#include "syslog_capture.h"

#include "in_root.h"
#include "sim_error.h"
#include "syslog_record.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnsim {
namespace {

/* Larger than any datagram a unix socket accepts with default limits. */
constexpr std::size_t kMaxDatagram = std::size_t{256} * 1024;

// A missing /dev/log is fine. An existing socket is removed so that bind can succeed, and any
// other file type stops the run instead of being deleted.
void remove_stale_socket(int devDir) {
    struct stat st {};
    if (::fstatat(devDir, "log", &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (!S_ISSOCK(st.st_mode)) {
        throw SimError("/dev/log in the appliance root exists and is not a socket");
    }
    if (::unlinkat(devDir, "log", 0) != 0) {
        throw_errno("cannot remove the old /dev/log socket");
    }
}

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes leaves data unchanged, so it is treated as an error along with any
        // failure other than EINTR.
        if (n <= 0) {
            throw_errno("cannot write the syslog capture file");
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

SyslogCapture::SyslogCapture(int rootFd, const std::string &captureFile)
    : devDir_(make_dirs_in_root(rootFd, "/dev")), buffer_(kMaxDatagram) {
    file_.reset(::open(captureFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!file_) {
        throw_errno("cannot open the syslog capture file " + captureFile);
    }
    remove_stale_socket(devDir_.get());
    socket_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket_) {
        throw_errno("socket");
    }
    /* Bound through the directory descriptor: the root's own path may exceed sun_path. */
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = fd_path(devDir_.get()) + "/log";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        throw_errno("cannot bind /dev/log in the appliance root");
    }
}

SyslogCapture::~SyslogCapture() {
    ::unlinkat(devDir_.get(), "log", 0);
}

void SyslogCapture::relay_until_exit(int pidFd) {
    std::array<pollfd, 2> fds = {pollfd{socket_.get(), POLLIN, 0}, pollfd{pidFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("poll");
        }
        if (fds[0].revents != 0) {
            drain();
        }
        // The loop ends only once the process has ended. The drain after it takes datagrams queued
        // between the last poll and the exit.
        if (fds[1].revents != 0) {
            break;
        }
    }
    drain();
}

void SyslogCapture::drain() {
    for (;;) {
        // MSG_DONTWAIT makes recv report EAGAIN once the queue is empty, which ends the drain
        // instead of blocking.
        ssize_t n = ::recv(socket_.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            throw_errno("cannot read /dev/log");
        }
        SyslogEntry entry =
            parse_syslog_datagram(std::string_view(buffer_.data(), static_cast<size_t>(n)));
        write_all(file_.get(), format_capture_line(entry));
    }
}

} // namespace tarnsim
