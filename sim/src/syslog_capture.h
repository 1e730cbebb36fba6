/* The appliance's /dev/log: a datagram socket that tarnsim binds in the root from outside and
   reads for the whole run, appending each record to the capture file. */
#ifndef TARNSIM_SYSLOG_CAPTURE_H
#define TARNSIM_SYSLOG_CAPTURE_H

#include "unique_fd.h"

#include <string>
#include <vector>

namespace tarnsim {

class SyslogCapture {
  public:
    /* Binds <root>/dev/log (replacing a socket left by an earlier run) and opens the capture
       file for appending. Throws SimError. */
    SyslogCapture(int rootFd, const std::string &captureFile);
    /* Removes the socket from the root. */
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture &) = delete;
    SyslogCapture &operator=(const SyslogCapture &) = delete;

    /* Relays records until the process behind pidFd has ended, then takes what is still
       queued: every sender is gone by then. */
    void relay_until_exit(int pidFd);

  private:
    void drain();

    tarnsdk::UniqueFd devDir_;
    tarnsdk::UniqueFd socket_;
    tarnsdk::UniqueFd file_;
    std::vector<char> buffer_;
};

} // namespace tarnsim

#endif
