/*
 * Finds a named MTD partition in the text of /proc/mtd. It derives the partition's start offset,
 * which the table does not state, by summing the sizes of the lines before it.
 */
#include "proc_mtd.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace updt {

std::optional<ProcMtdPartition> find_proc_mtd_partition(const std::string &text,
                                                        const char *szName) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // header
    uint64_t start = 0;
    while (std::getline(in, line)) {
        char device[32];
        unsigned size = 0;
        unsigned eraseSize = 0;
        char name[256];
        // Each field is bounded by its buffer. %8x takes at most eight hex digits, and the name
        // takes the rest of the line.
        if (sscanf(line.c_str(), "%31s %8x %8x %255[^\n]", device, &size, &eraseSize, name) != 4) {
            return std::nullopt;
        }
        size_t length = strlen(name);
        // The name is the rest of the line within its double quotes.
        if (length >= 2 && strncmp(name + 1, szName, length - 2) == 0 &&
            strlen(szName) == length - 2) {
            // start is 64-bit, so adding size cannot wrap before the 32-bit check. Sizes 0x40000
            // and 0x20000 before the match give start 0x60000.
            if (eraseSize == 0 || start + size > UINT32_MAX) {
                return std::nullopt;
            }
            return ProcMtdPartition{static_cast<uint32_t>(start), size, eraseSize};
        }
        start += size;
    }
    return std::nullopt;
}

} // namespace updt
