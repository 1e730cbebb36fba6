/* The kernel's MTD table "/proc/mtd": a header line, then "mtdN: SIZE ERASESIZE \"NAME\"" per
 * partition (numbers in hexadecimal). */
#ifndef UPDATER_PROC_MTD_H
#define UPDATER_PROC_MTD_H

#include <cstdint>
#include <optional>
#include <string>

namespace updt {

struct ProcMtdPartition {
    uint32_t start; /* sum of the sizes of the lines before it */
    uint32_t size;
    uint32_t eraseSize; /* never 0 */
};

/* The partition named szName in the table's text; none when no well-formed line before the
 * first malformed one names it, or its place lies beyond 32 bits. */
std::optional<ProcMtdPartition> find_proc_mtd_partition(const std::string &text,
                                                        const char *szName);

} // namespace updt

#endif
