// The host process of the USB modem service in the emulated appliance: owns the service, keeps
// its modem list in step with the information files, and ends on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <glib-unix.h>

#include "tarnwireless/dbus_server.h"

namespace {

constexpr unsigned int kUpdateSeconds = 1;

gboolean UpdateList(gpointer data) {
    static_cast<tarnwireless::dbus::USBModemServer *>(data)->GetList().Update();
    return G_SOURCE_CONTINUE;
}

gboolean Quit(gpointer data) {
    static_cast<tarnwireless::dbus::USBModemServer *>(data)->QuitLoop();
    return G_SOURCE_REMOVE;
}

} // namespace

int main() {
    tarnwireless::dbus::USBModemServer server;
    if (server.Initialize() != 1) {
        std::fprintf(stderr, "usbmodem_host: cannot own the service name\n");
        return 1;
    }
    server.GetList().Update();
    g_timeout_add_seconds(kUpdateSeconds, UpdateList, &server);
    g_unix_signal_add(SIGTERM, Quit, &server);
    g_unix_signal_add(SIGINT, Quit, &server);
    // Whoever started the host waits for this line: the service name is ours from here on.
    std::printf("ready\n");
    std::fflush(stdout);
    server.StartLoop();
    return 0;
}
