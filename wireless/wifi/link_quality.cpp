/*
 * Fetches the "Link Quality" text that iwconfig prints for an interface, parses it into a value
 * and a maximum, and turns those into a percentage. IwconfigQualityLine only runs the command;
 * ParseLinkQuality and QualityPercent work on text and numbers alone.
 */
#include "link_quality.h"

#include "interface_state.h"

#include <cstdio>
#include <memory>

namespace tarnwireless::wifi {

// Parses from the first "Link Quality=": "Link Quality=54/70" gives 54 and 70, "Link Quality=54"
// gives 54 with maximum -1, and a label followed by a non-number gives nothing.
std::optional<LinkQuality> ParseLinkQuality(const std::string &text) {
    const std::string label = "Link Quality=";
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    LinkQuality quality{0, -1};
    const int got =
        std::sscanf(text.c_str() + at + label.size(), "%d/%d", &quality.value, &quality.maximum);
    if (got < 1) {
        return std::nullopt;
    }
    return quality;
}

int QualityPercent(const LinkQuality &quality) {
    // The value is widened to long long before multiplying, so large values do not overflow. 54 of
    // 70 gives 5400 / 70 = 77, truncated toward zero.
    return quality.maximum <= 0
               ? 0
               : static_cast<int>(static_cast<long long>(quality.value) * 100 / quality.maximum);
}

std::optional<std::string> IwconfigQualityLine(const std::string &interface) {
    // The name goes through the shell: only a real interface name may.
    if (!IsInterfaceName(interface)) {
        return std::nullopt;
    }
    const std::string command = "/sbin/iwconfig " + interface + " | grep 'Link Quality'";
    // The "e" mode sets close-on-exec on the pipe, and pclose waits for the shell to finish.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "re"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string text;
    char chunk[1024];
    // Reading goes on past 64 KiB so the command can finish, but nothing more is stored once the
    // text reaches that size.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
        if (text.size() < 65536) {
            text.append(chunk, got);
        }
    }
    // An empty text, when grep finds no line, still comes back as a value rather than as nothing.
    return text;
}

} // namespace tarnwireless::wifi
