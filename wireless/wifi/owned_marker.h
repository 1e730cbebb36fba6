/* A marker file guarding an operation against a second caller: created exclusively, never
 * through a link, holding the creator's process id, and removed only by the call that created
 * it (or, once that process is gone, as a leftover). */
#ifndef TARNWIRELESS_WIFI_OWNED_MARKER_H
#define TARNWIRELESS_WIFI_OWNED_MARKER_H

namespace tarnwireless::wifi {

class OwnedMarker {
  public:
    explicit OwnedMarker(const char *path);
    OwnedMarker(const OwnedMarker &) = delete;
    OwnedMarker &operator=(const OwnedMarker &) = delete;
    ~OwnedMarker();

    /* False when another call holds the marker (or it could not be made). */
    bool Owned() const { return owned_; }

  private:
    const char *path_;
    bool owned_ = false;
};

/* True while the marker exists (a link counts too). */
bool MarkerExists(const char *path);
/* Removes a marker whose creator no longer runs; a running creator keeps it. */
void RemoveLeftoverMarker(const char *path);

} // namespace tarnwireless::wifi

#endif
