/* One serial (tty) port opened as a modem line: raw mode, 9600 baud, RTS/CTS flow control, the
 * line not reset on open. Write, wait for input with a time-out in milliseconds, read what is
 * there. */
#ifndef TARNWIRELESS_SERIAL_PORT_H
#define TARNWIRELESS_SERIAL_PORT_H

#include <cstddef>
#include <string>

#include "unique_fd.h"

namespace tarnwireless::usbmodem_lib {

class SerialPort {
  public:
    explicit SerialPort(const std::string &node);

    /* False when the port could not be opened or set up; ErrorText() says why. */
    bool IsOk() const { return fd_.operator bool(); }
    const std::string &ErrorText() const { return error_; }

    /* Writes all of text: true, or false when the line failed. */
    bool Write(const std::string &text);
    /* True when input arrives within timeoutMs. */
    bool Select(int timeoutMs);
    /* Reads what is available into buffer, at most size bytes: the count, 0 at the end of the
     * line or -1. */
    long Read(char *buffer, std::size_t size);

  private:
    tarnsdk::UniqueFd fd_;
    std::string error_;
};

} // namespace tarnwireless::usbmodem_lib

#endif
