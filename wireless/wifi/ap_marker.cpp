#include "ap_marker.h"

#include "unique_fd.h"

#include "tarnwireless/wifi_ap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwireless::wifi {

ApStartMarker::ApStartMarker() {
    tarnsdk::UniqueFd fd(
        open(kApConnectingMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    owned_ = static_cast<bool>(fd);
}

ApStartMarker::~ApStartMarker() {
    if (owned_) {
        unlink(kApConnectingMarker);
    }
}

} // namespace tarnwireless::wifi

extern "C" int TARNWirelessAPIsConnecting(void) {
    struct stat info {};
    return lstat(tarnwireless::wifi::kApConnectingMarker, &info) == 0 ? 1 : 0;
}

extern "C" int TARNWirelessTestAPMode(void) {
    return TARNWirelessAPIsConnecting();
}
