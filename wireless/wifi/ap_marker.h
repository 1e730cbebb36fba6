/* The marker of an access point start under way. */
#ifndef TARNWIRELESS_WIFI_AP_MARKER_H
#define TARNWIRELESS_WIFI_AP_MARKER_H

#include "owned_marker.h"

namespace tarnwireless::wifi {

constexpr const char *kApConnectingMarker = "/var/tmp/.wireless_ap_connecting";

class ApStartMarker : public OwnedMarker {
  public:
    ApStartMarker() : OwnedMarker(kApConnectingMarker) {}
};

} // namespace tarnwireless::wifi

#endif
