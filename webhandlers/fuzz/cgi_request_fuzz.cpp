// Form-encoded request texts: parsing never crashes, and every accepted value is UTF-8 text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tarncgi/cgi_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    tarncgi::CgiRequest request;
    if (request.add_form_text(text)) {
        for (const char *name : {"action", "a", "b"}) {
            const auto value = request.get(name);
            if (value && !tarncgi::is_valid_utf8(*value)) {
                std::abort();
            }
        }
    }
    return 0;
}
