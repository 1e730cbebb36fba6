// Base64 of the task command.
#include "base64.h"

#include <array>
#include <cstdint>

namespace tarnsched {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kInvalid = -1;

// Builds the 256-entry reverse table at compile time: each alphabet character maps to its 6-bit
// index, every other byte, "=" included, to kInvalid.
constexpr std::array<int, 256> decode_table() {
    std::array<int, 256> table{};
    table.fill(kInvalid);
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> kDecode = decode_table();

} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text;
    // Each started group of three bytes gives four characters: 5 bytes reserve (5 + 2) / 3 * 4 =
    // 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) {
            // A short last group is filled with zero bytes; for "Ma" n is 2, the group is 0x4D6100
            // and the output is "TWE=", since only positions k <= n take a character.
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            text.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=');
        }
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        size_t padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = kDecode[static_cast<unsigned char>(c)];
            // Padding is accepted only in positions 2 and 3 of the final group; an "=" anywhere
            // else reads as kInvalid and fails.
            if (c == '=' && last && k >= 2) { // a data character after "=" is refused below
                ++padding;
                value = 0;
            } else if (value == kInvalid || padding > 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        // Each "=" drops one output byte, so "TWE=" yields two bytes.
        for (size_t k = 0; k < 3 - padding; ++k) {
            bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xff));
        }
    }
    return bytes;
}

} // namespace tarnsched
