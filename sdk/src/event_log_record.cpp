// TARNLogRecordConvert: one record of the old ring-buffer event logs as a text log line.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "str_nothrow.h"
#include "tarnsdk/event.h"

namespace {

constexpr size_t kHeaderSize = 22;
constexpr int kTexts = 6;
constexpr size_t kTextLengthOffsets[kTexts] = {6, 8, 14, 16, 18, 20};
constexpr uint16_t kLevelError = 3;
constexpr uint16_t kLevelWarning = 2;

uint16_t read16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

const char *level_word(uint16_t level) {
    return level == kLevelError ? "err" : level == kLevelWarning ? "warning" : "info";
}

struct FreeText {
    void operator()(char *sz) const { std::free(sz); }
};

} // namespace

extern "C" void TARNLogRecordConvert(FILE *pOut, const unsigned char *pBody, size_t cb) {
    if (pOut == nullptr || pBody == nullptr || cb < kHeaderSize) {
        return;
    }
    tarnsdk::no_throw([&] {
        // The six texts follow the header back to back; none may run past the body.
        std::string texts[kTexts];
        size_t offset = kHeaderSize;
        for (int i = 0; i < kTexts; ++i) {
            const size_t length = read16(pBody + kTextLengthOffsets[i]);
            if (length > cb - offset) {
                return;
            }
            texts[i].assign(reinterpret_cast<const char *>(pBody + offset), length);
            // A line break or tab inside a name would forge a line or a field of the text log.
            for (char &c : texts[i]) {
                c = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
            }
            offset += length;
        }
        std::unique_ptr<char, FreeText> message(
            TARNEventTextGet(read32(pBody + 10), "enu", texts[2].c_str(), texts[3].c_str(),
                             texts[4].c_str(), texts[5].c_str()));
        if (!message || message.get()[0] == '\0') {
            return;
        }
        const time_t when = static_cast<time_t>(read32(pBody + 2));
        struct tm local {};
        char szTime[32] = "";
        if (localtime_r(&when, &local) != nullptr) {
            std::strftime(szTime, sizeof(szTime), "%Y/%m/%d %H:%M:%S", &local);
        }
        std::fprintf(pOut, "%s\t%s\t%s:\t%s\n", level_word(read16(pBody)), szTime, texts[1].c_str(),
                     message.get());
    });
}
