/* Whole small files of the emulated kernel (layout, fault counters, answers, logs), read and
   written through the C library's own calls with stack buffers only. */
#ifndef TARNSIM_SMALL_FILE_H
#define TARNSIM_SMALL_FILE_H

#include "flash_layout.h"

#include <cstddef>
#include <sys/types.h>

namespace tarnsim {

/* Bytes read (up to capacity), or -1 when the file cannot be opened. */
ssize_t read_small_file(const char *path, char *out, std::size_t capacity);
/* Replaces the contents; false on failure. */
bool write_small_file(const char *path, const char *data, std::size_t length);
/* Appends; failures are ignored (a log that cannot be written only loses the line). */
void append_small_file(const char *path, const char *data, std::size_t length);

bool load_flash_layout(FlashLayout *layout);
/* Writes the layout (through a rename) and the kernel's /proc/mtd from it. */
bool save_flash_layout(const FlashLayout &layout);

/* Uses one unit of a fault counter "/.sim/faults/<kind>/mtdN" ("N times then healthy"):
   true when the fault fires now. */
bool take_fault(const char *kind, unsigned index);

} // namespace tarnsim

#endif
