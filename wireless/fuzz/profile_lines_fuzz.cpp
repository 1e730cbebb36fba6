// SetProfile arguments as they come from the bus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "usbmodem_text.h"

// The input bytes become the profile text exactly as received, including NULs and partial lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string profile(reinterpret_cast<const char *>(data), size);
    for (const auto &[key, value] : tarnwireless::dbus::ProfileAssignments(profile)) {
        // Every assignment parsed must have a non-empty key and a one-line value; anything else
        // stops the run.
        if (value.find('\n') != std::string::npos || key.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
