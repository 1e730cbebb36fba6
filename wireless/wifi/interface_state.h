/* Link state of a network interface and the hostapd that serves it. */
#ifndef TARNWIRELESS_WIFI_INTERFACE_STATE_H
#define TARNWIRELESS_WIFI_INTERFACE_STATE_H

#include <string>

namespace tarnwireless::wifi {

/* True for a name the kernel accepts for an interface and that is safe in a file name: 1 to
 * 15 letters, digits, '_', '-' or '.', not "." or "..". */
bool IsInterfaceName(const std::string &name);
/* True when the interface exists and is up. */
bool InterfaceIsUp(const std::string &name);
/* Brings the interface up: true on success. */
bool InterfaceUp(const std::string &name);
/* Brings the interface down: true on success. */
bool InterfaceDown(const std::string &name);
/* Sends SIGTERM to the first hostapd whose command line names the interface. False only when
 * one was found and could not be signalled. */
bool StopHostapdOf(const std::string &name);

} // namespace tarnwireless::wifi

#endif
