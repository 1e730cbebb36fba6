// Which sections are shared folders, and the text form of a folder's status flags.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "share_store.h"
#include "tarnsdk/error.h"

namespace tarnsdk {

bool is_folder_section(std::string_view name) {
    static constexpr std::array<std::string_view, 3> kServiceSections = {"global", "homes",
                                                                         "printers"};
    return std::none_of(kServiceSections.begin(), kServiceSections.end(),
                        [&](std::string_view reserved) {
                            return reserved.size() == name.size() &&
                                   strncasecmp(reserved.data(), name.data(), name.size()) == 0;
                        });
}

bool parse_share_status(const char *szValue, unsigned int &status) {
    std::string_view value(szValue);
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.remove_prefix(2);
    }
    // strtoul would also take blanks, signs and a second prefix: only hex digits are a value.
    bool digits = !value.empty() && value.size() <= 8 &&
                  value.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    if (!digits) {
        TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
        return false;
    }
    status = static_cast<unsigned int>(std::strtoul(std::string(value).c_str(), nullptr, 16));
    return true;
}

std::string format_share_status(unsigned int status) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%x", status);
    return text.data();
}

} // namespace tarnsdk
