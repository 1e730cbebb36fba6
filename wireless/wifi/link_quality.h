/* The link quality the radio reports through iwconfig. */
#ifndef TARNWIRELESS_WIFI_LINK_QUALITY_H
#define TARNWIRELESS_WIFI_LINK_QUALITY_H

#include <optional>
#include <string>

namespace tarnwireless::wifi {

struct LinkQuality {
    int value;
    int maximum; /* -1 when the text gives only the value */
};

/* "Link Quality=" followed by the value and, after "/", the maximum; empty when no value. */
std::optional<LinkQuality> ParseLinkQuality(const std::string &text);
/* The value as a percentage of the maximum (0 when there is none or it is 0). */
int QualityPercent(const LinkQuality &quality);
/* What "/sbin/iwconfig IF | grep 'Link Quality'" prints; empty when it cannot be started. */
std::optional<std::string> IwconfigQualityLine(const std::string &interface);

} // namespace tarnwireless::wifi

#endif
