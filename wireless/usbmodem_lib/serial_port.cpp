/*
 * Wraps a modem tty for AT dialogue. The constructor opens it non-blocking, in raw mode at 9600
 * baud with hardware flow control, and keeps the descriptor only when every step worked; otherwise
 * error_ holds the errno text. Write pushes the whole text, waiting up to a second whenever the
 * line is full; Select waits for input, and Read retries interrupted reads.
 */
#include "serial_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>

namespace tarnwireless::usbmodem_lib {

SerialPort::SerialPort(const std::string &node) {
    tarnsdk::UniqueFd fd(::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        error_ = std::strerror(errno);
        return;
    }
    struct termios mode {};
    if (::tcgetattr(fd.get(), &mode) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    ::cfmakeraw(&mode);
    ::cfsetispeed(&mode, B9600);
    ::cfsetospeed(&mode, B9600);
    mode.c_cflag |= CRTSCTS | CLOCAL | CREAD;
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(fd.get(), TCSANOW, &mode) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    // The descriptor is moved in only at the end, so an earlier failure closes it and leaves fd_
    // empty.
    fd_ = std::move(fd);
}

bool SerialPort::Write(const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd_.get(), text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            struct pollfd out {
                fd_.get(), POLLOUT, 0
            };
            // A second without room, or a poll error, returns false, possibly after part of the
            // text has gone out.
            if (::poll(&out, 1, 1000) <= 0) {
                return false;
            }
        } else if (written < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool SerialPort::Select(int timeoutMs) {
    struct pollfd in {
        fd_.get(), POLLIN, 0
    };
    int ready = 0;
    do {
        ready = ::poll(&in, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A hung-up line reports readiness too: the read that follows sees its end.
    return ready > 0;
}

long SerialPort::Read(char *buffer, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::read(fd_.get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace tarnwireless::usbmodem_lib
