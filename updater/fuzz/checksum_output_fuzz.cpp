// Fuzzes the reader of the checksum tool's output: the input is the tool's whole output. Checks:
// a parsed checksum is 1 to 31 decimal digits, and the pair printed again as the tool prints it
// parses to the same pair.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flash_image_checksum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string output(reinterpret_cast<const char *>(data), size);
    std::optional<updt::ToolChecksum> sum = updt::parse_checksum_output(output);
    if (!sum) {
        return 0;
    }
    if (sum->checksum.empty() || sum->checksum.size() > 31 ||
        sum->checksum.find_first_not_of("0123456789") != std::string::npos) {
        abort();
    }
    std::string again = sum->checksum + " " + std::to_string(sum->cb) + " /dev/mtd0\n";
    std::optional<updt::ToolChecksum> reparsed = updt::parse_checksum_output(again);
    if (!reparsed || reparsed->checksum != sum->checksum || reparsed->cb != sum->cb) {
        abort();
    }
    return 0;
}
