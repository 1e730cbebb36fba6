// Old event log records: any bytes as a record body, converted into a text log line.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tarnsdk/event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::FILE *pSink = std::fopen("/dev/null", "w");
    if (pSink != nullptr) {
        TARNLogRecordConvert(pSink, data, size);
    }
    return 0;
}
