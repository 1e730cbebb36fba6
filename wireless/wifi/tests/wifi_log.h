/* Waiting for a record of the system log: the collector may still be appending it. */
#ifndef TARNWIRELESS_WIFI_TEST_WIFI_LOG_H
#define TARNWIRELESS_WIFI_TEST_WIFI_LOG_H

#include "private_appliance.h"

#include <chrono>
#include <string>
#include <thread>

namespace tarnwireless_test {

/* The log taken so far once it holds the text (or after a bounded number of looks). */
inline std::string SyslogWith(const std::string &text) {
    std::string log;
    for (int look = 0; look < 200 && log.find(text) == std::string::npos; ++look) {
        log += TakeSyslog();
        if (log.find(text) == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return log;
}

} // namespace tarnwireless_test

#endif
