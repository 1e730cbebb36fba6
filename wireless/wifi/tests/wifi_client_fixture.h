/* The client side's part of the emulated appliance: the stand-in radio tools installed over the
 * appliance's paths, a fresh radio "wlan0" (one end of a veth pair, its peer "wpeer0") and the
 * Debian supplicant's own parser kept aside for checking the files written. */
#ifndef TARNWIRELESS_WIFI_TEST_WIFI_CLIENT_FIXTURE_H
#define TARNWIRELESS_WIFI_TEST_WIFI_CLIENT_FIXTURE_H

#include <string>

namespace tarnwireless_test {

constexpr const char *kRadioState = "/tmp/sim-wifi";

/* Installs the stand-ins once per process; false when that fails. */
bool InstallWifiStandIns();
/* A fresh radio: the state directory emptied, wlan0 re-created up, the supplicant stopped and
 * the client's files removed. False on failure. */
bool ResetRadio();
/* Lines "Line N: ..." Debian's supplicant reports for the text; empty when it accepts it. */
std::string DebianSupplicantParserErrors(const std::string &text);
/* The calls recorded by the stand-ins. */
std::string StandInCalls();
/* A scanner table of the given lines (each "ESSID|BSSID|protocol|security"). */
std::string ScanTable(const std::string &lines);

} // namespace tarnwireless_test

#endif
