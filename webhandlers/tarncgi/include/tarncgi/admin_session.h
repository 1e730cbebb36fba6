/* The administrator login check: the browser sends the token of its login session in the cookie
 * "tarn_sid"; the login page left a session file of that name in the session directory, written
 * by root, with "admin=yes" and the session's end ("expires", seconds since the epoch). */
#ifndef TARNCGI_ADMIN_SESSION_H
#define TARNCGI_ADMIN_SESSION_H

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tarncgi {

inline constexpr const char *kSessionDir = "/var/run/tarncgi/session";
inline constexpr const char *kSessionCookie = "tarn_sid";

/* The session token of a Cookie header, when it carries one of the accepted form (32 to 128
 * letters and digits, so it can only ever name a file inside the session directory). */
std::optional<std::string> session_token(std::string_view cookieHeader);

/* True when the cookie names a live administrator session in the directory. */
bool admin_session_valid(std::string_view cookieHeader, const std::string &sessionDir,
                         std::time_t now);

} // namespace tarncgi

#endif
