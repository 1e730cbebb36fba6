// Fuzzes the stage-argument parser of the thermal module with any text written to its control
// file. Checks: both stages parse without reading past the text, and every pause is at least
// the shortest pause.
#include <cstdint>
#include <string>

extern "C" {
#include "stage_args.h"
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const tarn_stage defaults{87, 84, 50};
    for (const char *key : {"s1:", "s2:"}) {
        tarn_stage out{};
        tarn_stage_parse(text.c_str(), key, &defaults, &out);
        if (out.idle_ms < TARN_STAGE_MIN_IDLE_MS) {
            __builtin_trap();
        }
    }
    return 0;
}
