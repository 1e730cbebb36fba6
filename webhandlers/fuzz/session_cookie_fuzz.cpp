// Cookie headers: a session token is only ever taken in its one accepted form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tarncgi/admin_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view header(reinterpret_cast<const char *>(data), size);
    const auto token = tarncgi::session_token(header);
    if (token) {
        if (token->size() < 32 || token->size() > 128) {
            std::abort();
        }
        for (char c : *token) {
            const bool alnum =
                (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!alnum) {
                std::abort();
            }
        }
    }
    return 0;
}
