/*
 * Turns a device path into its kernel disk name and reads per-disk attribute files under
 * /sys/block/NAME/device, returning the trimmed first line.
 */
#include "disk_sysfs.h"

#include <fstream>

namespace hwctrl {

std::optional<std::string> device_name(const std::string &devPath) {
    // "/dev/sda" gives "sda", while "/dev/" gives an empty name that still counts as found.
    std::size_t slash = devPath.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    return devPath.substr(slash + 1);
}

std::string disk_attribute_path(const std::string &name, const char *attribute) {
    return "/sys/block/" + name + "/device/" + attribute;
}

std::optional<std::string> read_disk_attribute(const std::string &name, const char *attribute) {
    std::ifstream in(disk_attribute_path(name, attribute));
    std::string line;
    // A file that cannot be opened, or an empty file with no line, gives nothing.
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    std::size_t first = line.find_first_not_of(" \t\r");
    std::size_t last = line.find_last_not_of(" \t\r");
    // Spaces, tabs and CR are trimmed from both ends, so "  WDC \r" becomes "WDC". A blank line
    // becomes an empty string, not nothing.
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

} // namespace hwctrl
