/*
 * Decides whether a Cookie header belongs to a live administrator session. session_token picks out
 * the single well-formed "tarn_sid" value. admin_session_valid joins it to the directory, requires
 * the directory and the file to be root-owned and not group or world writable, and then reads
 * "admin" and "expires" from the file.
 */
#include "tarncgi/admin_session.h"

#include <sys/stat.h>

#include <charconv>
#include <cstring>

#include "tarnsdk/file.h"

namespace tarncgi {

namespace {

constexpr std::size_t kMinTokenBytes = 32;
constexpr std::size_t kMaxTokenBytes = 128;

// Only ASCII letters and digits are allowed, so a token holds no '/' or '.' and the joined path
// stays inside the directory.
bool token_chars_ok(std::string_view token) {
    if (token.size() < kMinTokenBytes || token.size() > kMaxTokenBytes) {
        return false;
    }
    for (char c : token) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

// Cookie pairs are separated by "; ", so the blank after each semicolon must be dropped before the
// name is compared.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

/* Only root may have written the file: anything else could forge a session. */
bool written_by_root_only(const std::string &path, mode_t type) {
    // lstat does not follow links, so a symlink reports its own type and fails the type match.
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type &&
           status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A positive result from the SDK lookup is taken to mean the key is present.
bool session_value(const std::string &path, const char *key, char *value, int size) {
    return TLIBCFileGetKeyValue(path.c_str(), key, value, size, 0) > 0;
}

} // namespace

std::optional<std::string> session_token(std::string_view cookieHeader) {
    std::optional<std::string> token;
    while (!cookieHeader.empty()) {
        const std::size_t end = cookieHeader.find(';');
        const std::string_view pair = trim_blanks(cookieHeader.substr(0, end));
        cookieHeader =
            end == std::string_view::npos ? std::string_view() : cookieHeader.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || pair.substr(0, equals) != kSessionCookie) {
            continue;
        }
        if (token) {
            return std::nullopt; // two session cookies: trust neither
        }
        const std::string_view value = pair.substr(equals + 1);
        // A malformed value ends the search at once, even if a well-formed cookie follows it.
        if (!token_chars_ok(value)) {
            return std::nullopt;
        }
        token.emplace(value);
    }
    return token;
}

bool admin_session_valid(std::string_view cookieHeader, const std::string &sessionDir,
                         std::time_t now) {
    const std::optional<std::string> token = session_token(cookieHeader);
    if (!token) {
        return false;
    }
    const std::string path = sessionDir + "/" + *token;
    // The directory is checked as well, because a group- or world-writable directory would let
    // others place session files in it.
    if (!written_by_root_only(sessionDir, S_IFDIR) || !written_by_root_only(path, S_IFREG)) {
        return false;
    }
    char admin[8];
    char expires[32];
    if (!session_value(path, "admin", admin, sizeof(admin)) || std::strcmp(admin, "yes") != 0 ||
        !session_value(path, "expires", expires, sizeof(expires))) {
        return false;
    }
    long long end = 0;
    const char *last = expires + std::strlen(expires);
    const auto parsed = std::from_chars(expires, last, end);
    // The whole text must be digits and name a time strictly later than now: with now at
    // 1800000000, 1800000100 passes and 1800000000 does not.
    return parsed.ec == std::errc() && parsed.ptr == last && end > static_cast<long long>(now);
}

} // namespace tarncgi
