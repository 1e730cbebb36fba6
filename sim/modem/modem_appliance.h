/* The modem side of the emulated appliance, for tests, the demo and the benchmark: private
 * namespaces in which the library's fixed paths are the appliance's (mount: fresh tmpfs on
 * /tmp and /dev with its own pseudo-terminals, overlays on /etc, /usr, /var and /run, a sysfs of
 * its own network namespace; System V
 * IPC for the modem semaphores; network for links and routes), and the two networks a dial-up
 * moves between. Names of namespaces carry the process id, so parallel runs never collide.
 * Failures throw std::runtime_error. */
#ifndef TARNSIM_MODEM_APPLIANCE_H
#define TARNSIM_MODEM_APPLIANCE_H

#include <string>
#include <vector>

namespace tarnsim {

/* Moves the calling process (single-threaded, root) into the private namespaces. */
void EnterModemAppliance();

/* Runs a program (no shell) and returns its exit status; its standard output and error are
   collected into *out when given, else shared with the caller. */
int RunProgram(const std::vector<std::string> &argv, std::string *out = nullptr);

/* The near network (eth0 192.0.2.2/24, gateway 192.0.2.1, behind it the near host) and the far
   namespace the stand-in dialer links ppp100 to (behind it the far host). */
class DialNetworks {
  public:
    static constexpr const char *kNearHost = "198.51.100.9";
    static constexpr const char *kFarHost = "203.0.113.9";
    static constexpr const char *kGateway = "192.0.2.1";

    DialNetworks();
    ~DialNetworks();
    DialNetworks(const DialNetworks &) = delete;
    DialNetworks &operator=(const DialNetworks &) = delete;

  private:
    std::string far_;
    std::string near_;
};

/* Installs the stand-in dialer of the build as "/usr/tarn/bin/wvdial", with the peer options
   file "/etc/ppp/peers/wvdial". */
void InstallDialer(const std::string &dialerProgram);

} // namespace tarnsim

#endif
