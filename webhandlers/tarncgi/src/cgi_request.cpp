/*
 * Parses form-encoded text into a map of decoded fields. add_form_text splits the text on '&' and
 * '=', and add_field decodes each part and applies its checks in a fixed order before inserting.
 * The first failing check stores its reason and stops the parse. The query string and the body
 * fill the same map, so a name found in both is a duplicate.
 */
#include "tarncgi/cgi_request.h"

#include <cstdint>

namespace tarncgi {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/* Length of the UTF-8 sequence starting with this byte, 0 when it cannot start one. */
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms, such as
    // %C0%B3.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    // Leads above 0xF4 would encode code points past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool continuation_ok(std::uint8_t lead, std::size_t index, std::uint8_t byte) {
    // Every continuation byte must have the form 10xxxxxx.
    if ((byte & 0xC0) != 0x80) {
        return false;
    }
    if (index != 1) {
        return true;
    }
    // The second byte narrows the range: no overlong forms, no surrogates, nothing past U+10FFFF.
    switch (lead) {
    // E0 80 80 would be an overlong three-byte NUL, so after E0 the second byte must be at least
    // A0.
    case 0xE0:
        return byte >= 0xA0;
    // ED followed by A0 to BF would encode the surrogates U+D800 to U+DFFF.
    case 0xED:
        return byte <= 0x9F;
    case 0xF0:
        return byte >= 0x90;
    case 0xF4:
        return byte <= 0x8F;
    default:
        return true;
    }
}

} // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A literal plus must arrive as %2B to survive decoding.
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // An escape needs two more characters, so the "%4" at the end of "a%4" is refused.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = sequence_length(lead);
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!continuation_ok(lead, k, static_cast<std::uint8_t>(text[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool CgiRequest::fail(const char *reason) {
    error_ = reason;
    return false;
}

bool CgiRequest::add_field(std::string_view encodedName, std::string_view encodedValue) {
    std::optional<std::string> name = percent_decode(encodedName);
    std::optional<std::string> value = percent_decode(encodedValue);
    if (!name || !value) {
        return fail("malformed escape");
    }
    if (name->empty()) {
        return fail("empty field name");
    }
    // Lengths are measured after decoding, so "%41" counts as one byte.
    if (name->size() > kMaxFieldBytes || value->size() > kMaxFieldBytes) {
        return fail("field too long");
    }
    if (name->find('\0') != std::string::npos || value->find('\0') != std::string::npos) {
        return fail("NUL in field");
    }
    if (!is_valid_utf8(*name) || !is_valid_utf8(*value)) {
        return fail("field not UTF-8");
    }
    // This is checked before insertion, so at most kMaxFields fields are kept.
    if (fields_.size() >= kMaxFields) {
        return fail("too many fields");
    }
    // emplace keeps the first value and reports false for a repeated name.
    if (!fields_.emplace(std::move(*name), std::move(*value)).second) {
        return fail("duplicate field");
    }
    return true;
}

bool CgiRequest::add_form_text(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        const std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        // A field without '=' gets an empty value, which still counts as present.
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (!add_field(name, value)) {
            // Fields parsed before the failing one stay in the map.
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> CgiRequest::get(std::string_view name) const {
    // std::less<> lets the lookup take the string_view directly, without building a string.
    const auto found = fields_.find(name);
    if (found == fields_.end()) {
        return std::nullopt;
    }
    return std::string_view(found->second);
}

} // namespace tarncgi
