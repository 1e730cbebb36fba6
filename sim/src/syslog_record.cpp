/*
 * Splits a syslog datagram into a severity and a message, stripping the priority, the timestamp
 * and the tag only when each has the expected shape, and formats capture lines.
 */
#include "syslog_record.h"

#include <cctype>

namespace tarnsim {
namespace {

/* Highest priority value: facility 23 (local7) with severity 7. */
constexpr int kMaxPriority = 191;

bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

/* "Mmm dd hh:mm:ss " as written by strftime("%h %e %T") and one blank. */
bool starts_with_timestamp(std::string_view text) {
    constexpr std::string_view kShape = "AAA 00 00:00:00 ";
    if (text.size() < kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        char want = kShape[i];
        char c = text[i];
        bool ok = want == 'A'   ? std::isalpha(static_cast<unsigned char>(c)) != 0
                  : want == '0' ? is_digit(c) || (i == 4 && c == ' ')
                                : c == want;
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

SyslogEntry parse_syslog_datagram(std::string_view datagram) {
    int priority = -1;
    std::string_view rest = datagram;
    if (rest.size() > 2 && rest.front() == '<') {
        std::size_t close = rest.find('>');
        std::string_view digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
        // At most three digits keeps the value at 999 or below, so it cannot overflow. A missing
        // ">" leaves digits empty, and a non-digit sets value to -1; either way the datagram is
        // left whole.
        if (!digits.empty() && digits.size() <= 3) {
            int value = 0;
            for (char c : digits) {
                value = is_digit(c) ? value * 10 + (c - '0') : -1;
                if (value < 0) {
                    break;
                }
            }
            if (value >= 0 && value <= kMaxPriority) {
                priority = value;
                rest.remove_prefix(close + 1);
            }
        }
    }
    if (priority >= 0 && starts_with_timestamp(rest)) {
        // 16 is the length of the timestamp shape, including its trailing blank.
        rest.remove_prefix(16);
        std::size_t tagEnd = rest.find(": ");
        if (tagEnd != std::string_view::npos) {
            rest.remove_prefix(tagEnd + 2);
        }
    }
    while (!rest.empty() && rest.back() == '\n') {
        rest.remove_suffix(1);
    }
    // The low three bits are the severity: "<30>" gives 30 & 7 = 6. A datagram without a valid
    // priority gets kDefaultSeverity.
    return {priority >= 0 ? priority & 7 : kDefaultSeverity, rest};
}

std::string format_capture_line(const SyslogEntry &entry) {
    std::string line = "<" + std::to_string(entry.severity) + ">";
    line.append(entry.message);
    line.push_back('\n');
    return line;
}

} // namespace tarnsim
