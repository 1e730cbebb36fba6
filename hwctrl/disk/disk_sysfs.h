/* Attribute files of a disk under /sys/block/NAME/device. */
#ifndef HWCTRL_DISK_SYSFS_H
#define HWCTRL_DISK_SYSFS_H

#include <optional>
#include <string>

namespace hwctrl {

/* The device name of a device path: the text after its last "/"; nothing without one. */
std::optional<std::string> device_name(const std::string &devPath);
/* "/sys/block/NAME/device/ATTRIBUTE". */
std::string disk_attribute_path(const std::string &name, const char *attribute);
/* First line of an attribute, trimmed; nothing when unreadable. */
std::optional<std::string> read_disk_attribute(const std::string &name, const char *attribute);

} // namespace hwctrl

#endif
