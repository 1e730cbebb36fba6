/* The modem tests run the library with its fixed appliance paths ("/tmp/usbmodem.info<id>",
 * "/dev/ttyUSB<n>", "/var/lib/usbmodem", "/etc/ppp") in private namespaces: mount (fresh tmpfs
 * on /tmp and /dev with its own pseudo-terminals, overlays on /etc, /usr, /var and /run), System V
 * IPC (the modem semaphores) and network (routes and links of dial-ups). The host's files,
 * semaphores and routes are never touched. */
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
