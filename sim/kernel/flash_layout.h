/* The emulated flash layout: one line per MTD device, "mtdN OFFSET SIZE ERASESIZE NAME" (numbers
   in hex, the name is the rest of the line). Text in, text out, no allocation: the kernel
   library uses it inside intercepted calls. */
#ifndef TARNSIM_FLASH_LAYOUT_H
#define TARNSIM_FLASH_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace tarnsim {

struct FlashPartition {
    unsigned index; /* N of /dev/mtdN */
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t eraseSize;
    char name[32];
};

struct FlashLayout {
    static constexpr unsigned kMaxPartitions = 16;
    FlashPartition parts[kMaxPartitions];
    unsigned count;
};

/* False for a malformed line or too many devices. */
bool parse_flash_layout(const char *text, std::size_t length, FlashLayout *layout);

/* The layout as text, or 0 when it does not fit. */
std::size_t format_flash_layout(const FlashLayout &layout, char *out, std::size_t capacity);

/* The kernel's /proc/mtd for the layout, devices in number order; 0 when it does not fit. */
std::size_t format_proc_mtd(const FlashLayout &layout, char *out, std::size_t capacity);

FlashPartition *find_partition(FlashLayout &layout, unsigned index);
const FlashPartition *find_partition_by_name(const FlashLayout &layout, const char *name);

/* N of a path "/dev/mtdN" (digits only after "mtd"), or -1. */
int mtd_index_of_path(const char *path);

} // namespace tarnsim

#endif
