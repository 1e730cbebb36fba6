/* Emulated Wi-Fi radios.
 *
 * State of radio IF, one small file each in /tmp/sim-wifi (absent: the default in brackets):
 *   IF.mode   operation mode number of the wireless extensions [2, managed]
 *   IF.essid  the network name joined or created [none]
 *   IF.ap     the access point address associated with, "XX:XX:XX:XX:XX:XX" [none: all zero]
 *   IF.key    "off" or the key in use [off]
 *   IF.name   the protocol name [IEEE 802.11bgn]
 * A mode set through SIOCSIWMODE is written to IF.mode. Nothing here allocates. */
#include "wifi_radio.h"

#include "small_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/stat.h>

// After <net/if.h>, which then keeps the interface flags to itself.
#include <linux/wireless.h>

namespace tarnsim {

namespace {

// The trailing slash lets paths be joined as "<dir><name>.<what>"; SIOCSIWMODE creates the same
// directory without it.
constexpr const char *kStateDir = "/tmp/sim-wifi/";
constexpr std::size_t kPathSize = 96;
constexpr std::size_t kValueSize = 128;

// A name holding '/' is refused, so a joined state path cannot reach outside the state directory.
bool is_radio_name(const char *name) {
    return std::strncmp(name, "wlan", 4) == 0 && std::strchr(name, '/') == nullptr;
}

// A radio exists only while the host has /sys/class/net/<name>; state files alone do not create
// one.
bool radio_exists(const char *name) {
    char path[kPathSize];
    std::snprintf(path, sizeof(path), "/sys/class/net/%s", name);
    struct stat info {};
    return stat(path, &info) == 0;
}

/* The state value without its line end; empty when absent. */
std::size_t read_state(const char *name, const char *what, char (&value)[kValueSize]) {
    char path[kPathSize];
    std::snprintf(path, sizeof(path), "%s%s.%s", kStateDir, name, what);
    // One byte is kept for the terminator; a missing file (-1) and an empty file both give an
    // empty value.
    ssize_t length = read_small_file(path, value, sizeof(value) - 1);
    std::size_t used = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Example: "home\r\n" is cut to "home", and 4 is returned.
    while (used > 0 && (value[used - 1] == '\n' || value[used - 1] == '\r')) {
        --used;
    }
    value[used] = '\0';
    return used;
}

// A missing, empty or non-numeric mode file answers IW_MODE_INFRA.
int read_mode(const char *name) {
    char value[kValueSize];
    if (read_state(name, "mode", value) == 0) {
        return IW_MODE_INFRA;
    }
    int mode = IW_MODE_INFRA;
    return std::sscanf(value, "%d", &mode) == 1 ? mode : IW_MODE_INFRA;
}

void read_ap(const char *name, unsigned char (&address)[6]) {
    // Zeroed first, so a missing or malformed file answers the all-zero address.
    std::memset(address, 0, sizeof(address));
    char value[kValueSize];
    unsigned parts[6];
    if (read_state(name, "ap", value) > 0 &&
        std::sscanf(value, "%x:%x:%x:%x:%x:%x", &parts[0], &parts[1], &parts[2], &parts[3],
                    &parts[4], &parts[5]) == 6) {
        for (int i = 0; i < 6; ++i) {
            address[i] = static_cast<unsigned char>(parts[i]);
        }
    }
}

int answer_essid(const char *name, struct iw_point &point) {
    char value[kValueSize];
    std::size_t length = read_state(name, "essid", value);
    // The value may run to 127 bytes; it is capped at IW_ESSID_MAX_SIZE.
    if (length > IW_ESSID_MAX_SIZE) {
        length = IW_ESSID_MAX_SIZE;
    }
    // The caller's buffer must hold the whole name; otherwise nothing is copied and E2BIG is
    // returned.
    if (point.pointer == nullptr || point.length < length) {
        errno = E2BIG;
        return -1;
    }
    std::memcpy(point.pointer, value, length);
    point.length = static_cast<__u16>(length);
    // A flag of 1 marks a joined network; an empty name reports 0.
    point.flags = length > 0 ? 1 : 0;
    return 0;
}

int answer_encode(const char *name, struct iw_point &point) {
    char value[kValueSize];
    std::size_t length = read_state(name, "key", value);
    // A missing key file and "off" both report encryption disabled with no key.
    if (length == 0 || std::strcmp(value, "off") == 0) {
        point.flags = IW_ENCODE_DISABLED | IW_ENCODE_NOKEY;
        point.length = 0;
        return 0;
    }
    // The key is copied only when it fits, but its length is reported either way, so a caller can
    // learn the size it needs.
    if (point.pointer != nullptr && point.length >= length) {
        std::memcpy(point.pointer, value, length);
    }
    point.length = static_cast<__u16>(length);
    // The low bits carry key index 1.
    point.flags = IW_ENCODE_ENABLED | 1;
    return 0;
}

} // namespace

bool wifi_radio_handles(unsigned long request, const void *argument) {
    // The range is checked first, so that other ioctl arguments are never read as an iwreq.
    if (request < SIOCIWFIRST || request > SIOCIWLAST || argument == nullptr) {
        return false;
    }
    const auto *wrq = static_cast<const struct iwreq *>(argument);
    // ifr_name may fill all IFNAMSIZ bytes without a terminator; the extra zeroed byte ends the
    // copy.
    char name[IFNAMSIZ + 1] = {};
    std::memcpy(name, wrq->ifr_name, IFNAMSIZ);
    return is_radio_name(name);
}

int wifi_radio_ioctl(unsigned long request, void *argument) {
    auto *wrq = static_cast<struct iwreq *>(argument);
    char name[IFNAMSIZ + 1] = {};
    std::memcpy(name, wrq->ifr_name, IFNAMSIZ);
    if (!radio_exists(name)) {
        errno = ENODEV;
        return -1;
    }
    switch (request) {
    case SIOCGIWNAME: {
        char value[kValueSize];
        if (read_state(name, "name", value) == 0) {
            std::snprintf(value, sizeof(value), "IEEE 802.11bgn");
        }
        // u.name holds IFNAMSIZ bytes, so "%.15s" leaves room for the terminator.
        std::snprintf(wrq->u.name, sizeof(wrq->u.name), "%.15s", value);
        return 0;
    }
    case SIOCGIWMODE:
        wrq->u.mode = static_cast<__u32>(read_mode(name));
        return 0;
    case SIOCSIWMODE: {
        // u.mode is unsigned, so this single check also refuses values that would be negative.
        if (wrq->u.mode > IW_MODE_MESH) {
            errno = EINVAL;
            return -1;
        }
        char path[kPathSize];
        char text[16];
        std::snprintf(path, sizeof(path), "%s%s.mode", kStateDir, name);
        int length = std::snprintf(text, sizeof(text), "%u\n", wrq->u.mode);
        // The result is ignored: an existing directory is fine, and any other failure shows up as
        // the write failing with EIO.
        mkdir("/tmp/sim-wifi", 0755);
        if (!write_small_file(path, text, static_cast<std::size_t>(length))) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    case SIOCGIWAP: {
        unsigned char address[6];
        read_ap(name, address);
        wrq->u.ap_addr.sa_family = 1; /* ARPHRD_ETHER */
        std::memcpy(wrq->u.ap_addr.sa_data, address, sizeof(address));
        return 0;
    }
    case SIOCGIWESSID:
        return answer_essid(name, wrq->u.essid);
    case SIOCGIWENCODE:
        return answer_encode(name, wrq->u.encoding);
    // Every other wireless-extension request, including sets other than the mode, is refused.
    default:
        errno = EOPNOTSUPP;
        return -1;
    }
}

} // namespace tarnsim
