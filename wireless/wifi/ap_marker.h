/* The marker of an access point start under way; only the call that made it removes it. */
#ifndef TARNWIRELESS_WIFI_AP_MARKER_H
#define TARNWIRELESS_WIFI_AP_MARKER_H

namespace tarnwireless::wifi {

constexpr const char *kApConnectingMarker = "/var/tmp/.wireless_ap_connecting";

class ApStartMarker {
  public:
    /* Creates the marker exclusively, never through a link. */
    ApStartMarker();
    ApStartMarker(const ApStartMarker &) = delete;
    ApStartMarker &operator=(const ApStartMarker &) = delete;
    ~ApStartMarker();

    /* False when another start holds the marker (or it could not be made). */
    bool Owned() const { return owned_; }

  private:
    bool owned_ = false;
};

} // namespace tarnwireless::wifi

#endif
