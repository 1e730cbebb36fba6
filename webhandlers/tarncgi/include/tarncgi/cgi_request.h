/* The parameters of one CGI request: the query string, and for a POST the form-encoded body.
 * Every field is checked on the way in, so handlers only ever see well-formed text. */
#ifndef TARNCGI_CGI_REQUEST_H
#define TARNCGI_CGI_REQUEST_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarncgi {

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
inline constexpr std::size_t kMaxFieldBytes = 4096;
inline constexpr std::size_t kMaxFields = 256;

class CgiRequest {
  public:
    /* Parses one form-encoded parameter text ("a=1&b=x%20y") into the request. Returns false and
     * leaves a reason when a field is malformed, duplicated, overlong, not UTF-8 or holds a NUL,
     * or when there are too many fields. */
    bool add_form_text(std::string_view text);

    /* The value of a field, or nothing when it is absent. */
    std::optional<std::string_view> get(std::string_view name) const;
    const std::string &error() const { return error_; }

  private:
    bool add_field(std::string_view encodedName, std::string_view encodedValue);
    bool fail(const char *reason);

    std::map<std::string, std::string, std::less<>> fields_;
    std::string error_;
};

/* Decodes "%XX" escapes and "+" as a blank; nothing when an escape is malformed. */
std::optional<std::string> percent_decode(std::string_view text);
/* True when the text is well-formed UTF-8 (no overlong forms, no surrogates). */
bool is_valid_utf8(std::string_view text);

} // namespace tarncgi

#endif
