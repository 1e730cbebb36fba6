/*
 * Reads and sets an interface's up flag through SIOCGIFFLAGS and SIOCSIFFLAGS ioctls on a
 * short-lived datagram socket, and finds a hostapd to stop by scanning command lines under /proc.
 * Each name passes IsInterfaceName before any ioctl, which keeps the copy into ifr_name inside
 * IFNAMSIZ and terminated. Setting the flag reads the current flags first, so that only IFF_UP
 * changes. Each socket and file descriptor is held in a UniqueFd.
 */
#include "interface_state.h"

#include "unique_fd.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwireless::wifi {

namespace {

tarnsdk::UniqueFd ControlSocket() {
    return tarnsdk::UniqueFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

// Requires a name shorter than IFNAMSIZ; the memset leaves the last byte zero, so the copied name
// stays terminated.
bool ReadFlags(int sock, const std::string &name, struct ifreq &request) {
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    return ioctl(sock, SIOCGIFFLAGS, &request) == 0;
}

/* The command line of a process with its argument separators as spaces. */
std::string CommandLineOf(const char *pid) {
    const std::string path = std::string("/proc/") + pid + "/cmdline";
    tarnsdk::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string line;
    if (!fd) {
        return line;
    }
    char chunk[4096];
    // Reading stops at end of file, on an error, or once 64 KiB has been gathered. One chunk can
    // pass the limit, so the line can reach 65535 + 4096 bytes.
    for (ssize_t got; (got = read(fd.get(), chunk, sizeof chunk)) > 0 && line.size() < 65536;) {
        line.append(chunk, static_cast<std::size_t>(got));
    }
    // The final terminator becomes a trailing space as well; "hostapd\0-B\0" becomes "hostapd -B
    // ".
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// Only all-digit names such as "1234" pass; "self" and "." do not.
bool IsPid(const char *name) {
    return *name != '\0' && std::all_of(name, name + std::strlen(name), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

} // namespace

bool IsInterfaceName(const std::string &name) {
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..") {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    });
}

bool InterfaceIsUp(const std::string &name) {
    tarnsdk::UniqueFd sock = ControlSocket();
    struct ifreq request {};
    // Any failure, whether no socket, a bad name or a missing interface, reads as down.
    return sock && IsInterfaceName(name) && ReadFlags(sock.get(), name, request) &&
           (request.ifr_flags & IFF_UP) != 0;
}

namespace {

bool SetUpFlag(const std::string &name, bool up) {
    tarnsdk::UniqueFd sock = ControlSocket();
    struct ifreq request {};
    if (!sock || !IsInterfaceName(name) || !ReadFlags(sock.get(), name, request)) {
        return false;
    }
    // Only IFF_UP changes, and every other flag is written back as it was read.
    request.ifr_flags =
        static_cast<short>(up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP));
    return ioctl(sock.get(), SIOCSIFFLAGS, &request) == 0;
}

} // namespace

bool InterfaceUp(const std::string &name) {
    return SetUpFlag(name, true);
}

bool InterfaceDown(const std::string &name) {
    return SetUpFlag(name, false);
}

bool StopHostapdOf(const std::string &name) {
    std::unique_ptr<DIR, int (*)(DIR *)> proc(opendir("/proc"), closedir);
    // A /proc that cannot be opened counts as nothing to stop.
    if (!proc) {
        return true;
    }
    while (const struct dirent *entry = readdir(proc.get())) {
        if (!IsPid(entry->d_name)) {
            continue;
        }
        const std::string line = CommandLineOf(entry->d_name);
        // Both tests are substring matches, so "wlan0" also matches a hostapd for "wlan01", and so
        // does any process that has both words anywhere in its arguments. Only the first match
        // found is signalled.
        if (line.find("hostapd") != std::string::npos && line.find(name) != std::string::npos) {
            // IsPid has let through only digits. The signal is sent without waiting for the
            // process to end.
            return kill(static_cast<pid_t>(std::stol(entry->d_name)), SIGTERM) == 0;
        }
    }
    return true;
}

} // namespace tarnwireless::wifi
