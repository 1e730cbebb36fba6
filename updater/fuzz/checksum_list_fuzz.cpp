// Fuzzes the checksum list line rules: the input is one list line. Checks: a parsed data line has
// words within their limits and a size that is not negative; a parsed trailer's sums come back
// when formatted the same way; a sample offset, when there is one, is not negative.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checksum_list_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    if (line.find('\0') != std::string::npos) {
        return 0;
    }
    if (std::optional<updt::ChecksumLine> parsed = updt::parse_checksum_line(line)) {
        if (parsed->checksum.size() > updt::kChecksumWordMax ||
            parsed->size.size() > updt::kChecksumWordMax ||
            parsed->name.size() > updt::kChecksumNameMax || parsed->cbFile < 0) {
            abort();
        }
        int64_t cbFile = parsed->cbFile % (1 << 20);
        std::optional<int64_t> offset =
            updt::sample_offset(parsed->position % (1 << 21), cbFile, cbFile > 0 ? cbFile - 1 : 0);
        if (offset && *offset < 0) {
            abort();
        }
    }
    if (std::optional<updt::ChecksumSums> sums = updt::parse_checksum_trailer(line)) {
        std::string again = "# Tarncksum " + std::to_string(sums->size) + " " +
                            std::to_string(sums->position) + " " + std::to_string(sums->sample);
        if (!(updt::parse_checksum_trailer(again) == sums)) {
            abort();
        }
    }
    return 0;
}
