/* The Wi-Fi side of the emulated appliance, for tests and the demo, inside the private
 * namespaces of modem_appliance.h: the stand-in radio tools of this folder installed over the
 * appliance's paths, a radio "wlan0" (one end of a veth pair; the emulated kernel library
 * answers its wireless requests from /tmp/sim-wifi), and the access point's side of its link
 * with a real DHCP server. Failures throw std::runtime_error. */
#ifndef TARNSIM_WIFI_APPLIANCE_H
#define TARNSIM_WIFI_APPLIANCE_H

#include <string>
#include <sys/types.h>

namespace tarnsim {

/* State of the emulated radio and the calls recorded by the stand-ins ("calls"). */
constexpr const char *kRadioStateDir = "/tmp/sim-wifi";
/* Debian's own supplicant, kept aside for its configuration parser. */
constexpr const char *kDebianSupplicant = "/usr/lib/tarn-sim/wpa_supplicant.debian";

/* Installs the stand-ins (iwlist, iwconfig, wpa_supplicant, wpa_cli, dhcpcd, the hot-plug
 * script, the network and media service start scripts) once per process. */
void InstallWifiStandIns();

/* A fresh radio: the supplicant stopped, the radio's state and the client's files removed,
 * wlan0 re-created and up with its peer wpeer0. */
void ResetRadio();

/* wpeer0 moved into a namespace of its own as 10.20.0.1/24, with a DHCP server leasing
 * 10.20.0.100 to 10.20.0.150 (router and name server 10.20.0.1). */
class AccessPointPeer {
  public:
    AccessPointPeer();
    ~AccessPointPeer();
    AccessPointPeer(const AccessPointPeer &) = delete;
    AccessPointPeer &operator=(const AccessPointPeer &) = delete;

  private:
    std::string ns_;
    pid_t server_ = -1;
};

} // namespace tarnsim

#endif
