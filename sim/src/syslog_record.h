/* One datagram sent to /dev/log by the C library's syslog(), reduced to what tests assert:
   the severity and the message text. Also the line format of the capture file. */
#ifndef TARNSIM_SYSLOG_RECORD_H
#define TARNSIM_SYSLOG_RECORD_H

#include <string>
#include <string_view>

namespace tarnsim {

struct SyslogEntry {
    int severity;             /* LOG_PRI of the priority, e.g. 3 for LOG_ERR */
    std::string_view message; /* text after the "<PRI>Mmm dd hh:mm:ss TAG[PID]: " header */
};

/* Severity given to a datagram without a valid "<PRI>" (user.notice, as syslog daemons do). */
inline constexpr int kDefaultSeverity = 5;

/* Splits a datagram "<PRI>Mmm dd hh:mm:ss TAG[PID]: MESSAGE\n" (or with "TAG: ") into its
   severity and message; trailing "\n" characters are dropped. */
SyslogEntry parse_syslog_datagram(std::string_view datagram);

/* The capture file line of a record: "<SEVERITY>MESSAGE\n". */
std::string format_capture_line(const SyslogEntry &entry);

} // namespace tarnsim

#endif
