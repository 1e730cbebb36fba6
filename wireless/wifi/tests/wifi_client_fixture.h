/* The client side's tests in the emulated appliance (see sim/wifi/wifi_appliance.h). */
#ifndef TARNWIRELESS_WIFI_TEST_WIFI_CLIENT_FIXTURE_H
#define TARNWIRELESS_WIFI_TEST_WIFI_CLIENT_FIXTURE_H

#include "wifi_appliance.h"

#include <string>

namespace tarnwireless_test {

using tarnsim::kRadioStateDir;

/* Installs the stand-ins once per process; false when that fails. */
bool InstallWifiStandIns();
/* A fresh radio; false on failure. */
bool ResetRadio();
/* Lines "Line N: ..." Debian's supplicant reports for the text; empty when it accepts it. */
std::string DebianSupplicantParserErrors(const std::string &text);
/* The calls recorded by the stand-ins. */
std::string StandInCalls();
/* A scanner table of the given lines (each "ESSID|BSSID|protocol|security"). */
std::string ScanTable(const std::string &lines);

} // namespace tarnwireless_test

#endif
