/* Base64 (standard alphabet, "=" padding) of the task command in the task file. */
#ifndef TARNSCHED_BASE64_H
#define TARNSCHED_BASE64_H

#include <optional>
#include <string>
#include <string_view>

namespace tarnsched {

std::string base64_encode(std::string_view bytes);
/* The decoded bytes; nothing when the text is not well-formed Base64. */
std::optional<std::string> base64_decode(std::string_view text);

} // namespace tarnsched

#endif
