/* The modem tests run the library with its fixed appliance paths in the private namespaces of
 * the emulated appliance (see modem_appliance.h), entered once per test binary. The host's
 * files, semaphores and routes are never touched. The tests own "/dev/log" there. */
#ifndef TARNWIRELESS_TEST_PRIVATE_APPLIANCE_H
#define TARNWIRELESS_TEST_PRIVATE_APPLIANCE_H

#include <string>

namespace tarnwireless_test {

/* True once the namespaces are set up (the process runs as root); tests skip otherwise. */
bool InPrivateAppliance();

/* The system log lines written since the last call (the tests own "/dev/log"). */
std::string TakeSyslog();

/* Writes a file, creating its parent directories. */
void WriteFile(const std::string &path, const std::string &contents);
std::string ReadFile(const std::string &path);

} // namespace tarnwireless_test

#endif
