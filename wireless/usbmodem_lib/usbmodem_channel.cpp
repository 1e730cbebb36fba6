// The AT channel of a modem: open, drain, one command exchange under the modem's semaphore.
#include <cstdio>

#include "at_reply.h"
#include "serial_port.h"
#include "tarnsdk/error.h"
#include "tarnwireless/usbmodem.h"

namespace tarnwireless::usbmodem_lib {

namespace {
// A drain stops after 100 ms of silence, a first reply gets up to 1 s and each later piece 200 ms,
// and a stored reply holds at most 1023 bytes.
constexpr int kDrainWaitMs = 100;
constexpr int kFirstReplyWaitMs = 1000;
constexpr int kMoreReplyWaitMs = 200;
constexpr std::size_t kReplyBuffer = 1024;
} // namespace

int USBModem::OpenFileDevice(const std::string &node) {
    // Any open port is replaced: the move or the reset below closes it, even when the new port
    // fails to open.
    if (modem_) {
        TLIBC_LOG_ERR("Open device warning: new a modem which is not null");
    }
    auto port = std::make_unique<SerialPort>(node);
    if (!port->IsOk()) {
        TLIBC_LOG_ERR("modem Init failed: %s", port->ErrorText().c_str());
        modem_.reset();
        return -1;
    }
    modem_ = std::move(port);
    return 0;
}

void USBModem::CloseFileDevice() {
    modem_.reset();
}

int USBModem::DrainDeviceBuffer() {
    if (!modem_) {
        TLIBC_LOG_ERR("Error when cleaning device buffer, modem is null");
        return -1;
    }
    // Five carriage returns end any half-typed line before leftover output is read away.
    if (!modem_->Write("\r\r\r\r\r")) {
        return -1;
    }
    char discard[kReplyBuffer];
    // Reads and discards until the line stays quiet for 100 ms; a read of 0 or -1 fails the drain.
    while (modem_->Select(kDrainWaitMs)) {
        if (modem_->Read(discard, sizeof discard) <= 0) {
            return -1; // the line is gone
        }
    }
    return 0;
}

int USBModem::ModemCmd(const std::string &cmd, std::string &reply) {
    // Once Enter succeeds, every path reaches Release below, which is why result carries the
    // outcome instead of early returns.
    if (semaphore_.Enter() != 0) {
        TLIBC_LOG_ERR("Error on enter Semaphore");
        return -1;
    }
    int result = -1;
    if (!modem_ || cmd.empty()) {
        TLIBC_LOG_ERR("Error on executing modem cmd with a null modem or null command");
    } else if (DrainDeviceBuffer() != 0) {
        TLIBC_LOG_ERR("failed on drain buffer");
    } else if (!modem_->Write(cmd + "\r") || !modem_->Select(kFirstReplyWaitMs)) {
        TLIBC_LOG_ERR("No respond on modem cmd %s", RedactATCommand(cmd).c_str());
    } else {
        char buffer[kReplyBuffer];
        long got = modem_->Read(buffer, kReplyBuffer - 1);
        if (got <= 0) {
            TLIBC_LOG_ERR("No respond on modem cmd %s", RedactATCommand(cmd).c_str());
        } else {
            // The rest of a longer answer stays on the line for the next drain.
            auto stored = static_cast<std::size_t>(got);
            // Keeps reading while pieces arrive within 200 ms. Two 600-byte pieces store 600, then
            // only 423 more, stopping at a full 1023 bytes.
            while (stored < kReplyBuffer - 1 && modem_->Select(kMoreReplyWaitMs)) {
                got = modem_->Read(buffer + stored, kReplyBuffer - 1 - stored);
                if (got <= 0) {
                    break;
                }
                stored += static_cast<std::size_t>(got);
            }
            // The reply is appended, not assigned, so the caller should pass an empty string.
            reply += CleanATReply(std::string(buffer, stored), cmd);
            result = 0;
        }
    }
    if (semaphore_.Release() != 0) {
        TLIBC_LOG_ERR("Error on release Semaphore");
    }
    return result;
}

} // namespace tarnwireless::usbmodem_lib
