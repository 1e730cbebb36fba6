// Pure line rules of the process listings.
#include "proc_ps_filter.h"

#include <climits>
#include <cstdint>

namespace tarnsdk {

namespace {

constexpr size_t kGrepLineBytes = 1023;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/* The line holds "grep " + name, or "grep '" + name + "'". */
bool is_search_for(std::string_view line, std::string_view name) {
    constexpr std::string_view kGrep = "grep ";
    for (size_t at = line.find(kGrep); at != std::string_view::npos;
         at = line.find(kGrep, at + 1)) {
        std::string_view rest = line.substr(at + kGrep.size());
        if (rest.starts_with(name)) {
            return true;
        }
        if (rest.starts_with('\'') && rest.substr(1).starts_with(name) &&
            rest.substr(1 + name.size()).starts_with('\'')) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ps_line_counts(std::string_view line, std::string_view name) {
    return contains(line, name) && !is_search_for(line, name);
}

int ps_line_pid(std::string_view line) {
    size_t at = line.find_first_not_of(" \t");
    // 64 bits, so that the step past INT_MAX cannot overflow (long has 32 bits on ARM).
    int64_t pid = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        pid = pid * 10 + (line[at] - '0');
        if (pid > INT_MAX) {
            return 0;
        }
    }
    return static_cast<int>(pid);
}

bool ps_grep_line_selected(std::string_view line, std::string_view name) {
    return contains(line, name) && !contains(line, "grep");
}

bool ps_grep_line_has_name(std::string_view line, std::string_view name) {
    return contains(line.substr(0, kGrepLineBytes), name);
}

} // namespace tarnsdk
