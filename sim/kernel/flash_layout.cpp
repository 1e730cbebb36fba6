/*
 * Parses the emulated MTD layout text into a fixed FlashLayout, prints it back in the same format,
 * and renders it as /proc/mtd text with the devices in number order. Parsing splits on newlines,
 * skips empty lines and fills parts in file order; one bad line fails the whole parse. Every
 * printer appends piece by piece into the caller's buffer, checking room each time, and returns 0
 * instead of partial text when a piece does not fit; no terminator is written. Lookups search
 * parts by device number or exact name, and mtd_index_of_path turns "/dev/mtdN" into N.
 */
#include "flash_layout.h"

#include <cstring>

namespace tarnsim {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/* Reads blanks, then a hex number (optional "0x") up to a blank; advances pos. */
bool read_hex(const char *line, std::size_t length, std::size_t *pos, std::uint32_t *value) {
    while (*pos < length && is_blank(line[*pos])) {
        ++*pos;
    }
    // The prefix is skipped only when at least two characters remain, so a lone "0" is read as the
    // digit.
    if (*pos + 1 < length && line[*pos] == '0' &&
        (line[*pos + 1] == 'x' || line[*pos + 1] == 'X')) {
        *pos += 2;
    }
    std::uint64_t number = 0;
    std::size_t digits = 0;
    for (; *pos < length && !is_blank(line[*pos]); ++*pos, ++digits) {
        int digit = hex_digit(line[*pos]);
        // At most eight hex digits, so the value always fits in 32 bits; a ninth digit or any
        // non-hex character fails the field.
        if (digit < 0 || digits == 8) {
            return false;
        }
        number = number * 16 + static_cast<std::uint64_t>(digit);
    }
    *value = static_cast<std::uint32_t>(number);
    // A bare "0x" reads no digits and fails; "  0x1000" gives 4096.
    return digits > 0;
}

bool parse_line(const char *line, std::size_t length, FlashPartition *part) {
    std::size_t pos = 0;
    while (pos < length && is_blank(line[pos])) {
        ++pos;
    }
    // Needs "mtd" and at least one more character, e.g. "mtd0 0 40000 10000 boot".
    if (length - pos < 4 || std::memcmp(line + pos, "mtd", 3) != 0) {
        return false;
    }
    pos += 3;
    unsigned index = 0;
    std::size_t digits = 0;
    // At most four digits are read; a fifth digit stops the loop and then fails the blank check
    // below.
    for (; pos < length && line[pos] >= '0' && line[pos] <= '9' && digits < 4; ++pos, ++digits) {
        index = index * 10 + static_cast<unsigned>(line[pos] - '0');
    }
    // The number must be followed by a blank, so "mtd3x" or a line ending at the number is
    // rejected.
    if (digits == 0 || pos >= length || !is_blank(line[pos])) {
        return false;
    }
    part->index = index;
    if (!read_hex(line, length, &pos, &part->offset) ||
        !read_hex(line, length, &pos, &part->size) ||
        !read_hex(line, length, &pos, &part->eraseSize)) {
        return false;
    }
    while (pos < length && is_blank(line[pos])) {
        ++pos;
    }
    // The name is the rest of the line, inner blanks included; it must be 1 to 31 bytes so the
    // terminator fits.
    std::size_t nameLength = length - pos;
    if (nameLength == 0 || nameLength >= sizeof(part->name)) {
        return false;
    }
    std::memcpy(part->name, line + pos, nameLength);
    part->name[nameLength] = '\0';
    return true;
}

/* Appends text; false when it does not fit. */
bool append(char *out, std::size_t capacity, std::size_t *used, const char *text,
            std::size_t length) {
    // Written as a subtraction so it cannot overflow; it relies on used never exceeding capacity,
    // which only this function advances.
    if (capacity - *used < length) {
        return false;
    }
    std::memcpy(out + *used, text, length);
    *used += length;
    return true;
}

bool append_text(char *out, std::size_t capacity, std::size_t *used, const char *text) {
    return append(out, capacity, used, text, std::strlen(text));
}

bool append_hex8(char *out, std::size_t capacity, std::size_t *used, std::uint32_t value) {
    char digits[8];
    // Filled from the right, always eight digits with leading zeros: 0x10000 prints as "00010000".
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return append(out, capacity, used, digits, sizeof(digits));
}

bool append_decimal(char *out, std::size_t capacity, std::size_t *used, unsigned value) {
    char digits[12];
    std::size_t n = 0;
    do {
        // Digits are built from the right end of the buffer; the do-while makes 0 print as "0".
        digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return append(out, capacity, used, digits + sizeof(digits) - n, n);
}

} // namespace

bool parse_flash_layout(const char *text, std::size_t length, FlashLayout *layout) {
    // Reset first, so after a false return count covers only the lines parsed before the bad one.
    layout->count = 0;
    std::size_t start = 0;
    while (start < length) {
        const void *newline = std::memchr(text + start, '\n', length - start);
        std::size_t end = newline != nullptr
                              ? static_cast<std::size_t>(static_cast<const char *>(newline) - text)
                              : length;
        // Empty lines, such as a trailing newline or a blank line, are skipped.
        if (end > start) {
            // A line beyond the 16th fails the whole parse rather than being dropped.
            if (layout->count == FlashLayout::kMaxPartitions ||
                !parse_line(text + start, end - start, &layout->parts[layout->count])) {
                return false;
            }
            ++layout->count;
        }
        // On the last line end equals length, so start passes it and the loop ends.
        start = end + 1;
    }
    return true;
}

// Each line is "mtdN", then offset, size and erase size as eight hex digits, then the name, which
// parse_flash_layout reads back.
std::size_t format_flash_layout(const FlashLayout &layout, char *out, std::size_t capacity) {
    std::size_t used = 0;
    for (unsigned i = 0; i < layout.count; ++i) {
        const FlashPartition &part = layout.parts[i];
        bool fits = append_text(out, capacity, &used, "mtd") &&
                    append_decimal(out, capacity, &used, part.index) &&
                    append_text(out, capacity, &used, " ") &&
                    append_hex8(out, capacity, &used, part.offset) &&
                    append_text(out, capacity, &used, " ") &&
                    append_hex8(out, capacity, &used, part.size) &&
                    append_text(out, capacity, &used, " ") &&
                    append_hex8(out, capacity, &used, part.eraseSize) &&
                    append_text(out, capacity, &used, " ") &&
                    append_text(out, capacity, &used, part.name) &&
                    append_text(out, capacity, &used, "\n");
        if (!fits) {
            return 0;
        }
    }
    return used;
}

std::size_t format_proc_mtd(const FlashLayout &layout, char *out, std::size_t capacity) {
    std::size_t used = 0;
    if (!append_text(out, capacity, &used, "dev:    size   erasesize  name\n")) {
        return 0;
    }
    /* The kernel lists its devices by number, whatever order the layout keeps. */
    unsigned previous = 0;
    // A selection pass per line: each pass picks the smallest index above the one printed before.
    // Indexes 3, 0, 1 print as 0, 1, 3; a repeated index prints once, and the loop stops when no
    // larger index is left.
    for (unsigned listed = 0; listed < layout.count; ++listed) {
        const FlashPartition *next = nullptr;
        for (unsigned i = 0; i < layout.count; ++i) {
            const FlashPartition &part = layout.parts[i];
            // The first pass accepts every part, since comparing with the initial previous of 0
            // would skip device 0.
            bool after = listed == 0 ? true : part.index > previous;
            if (after && (next == nullptr || part.index < next->index)) {
                next = &part;
            }
        }
        if (next == nullptr) {
            break;
        }
        previous = next->index;
        bool fits = append_text(out, capacity, &used, "mtd") &&
                    append_decimal(out, capacity, &used, next->index) &&
                    append_text(out, capacity, &used, ": ") &&
                    append_hex8(out, capacity, &used, next->size) &&
                    append_text(out, capacity, &used, " ") &&
                    append_hex8(out, capacity, &used, next->eraseSize) &&
                    append_text(out, capacity, &used, " \"") &&
                    append_text(out, capacity, &used, next->name) &&
                    append_text(out, capacity, &used, "\"\n");
        if (!fits) {
            return 0;
        }
    }
    return used;
}

// First part with that number; returned mutable so the caller can change it in place.
FlashPartition *find_partition(FlashLayout &layout, unsigned index) {
    for (unsigned i = 0; i < layout.count; ++i) {
        if (layout.parts[i].index == index) {
            return &layout.parts[i];
        }
    }
    return nullptr;
}

// Exact, case-sensitive match on the name.
const FlashPartition *find_partition_by_name(const FlashLayout &layout, const char *name) {
    for (unsigned i = 0; i < layout.count; ++i) {
        if (std::strcmp(layout.parts[i].name, name) == 0) {
            return &layout.parts[i];
        }
    }
    return nullptr;
}

// "/dev/mtd3" gives 3; "/dev/mtd", "/dev/mtd3ro", "/dev/mtdblock3" and numbers of five or more
// digits give -1.
int mtd_index_of_path(const char *path) {
    constexpr const char kPrefix[] = "/dev/mtd";
    if (std::strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0) {
        return -1;
    }
    const char *digits = path + sizeof(kPrefix) - 1;
    int index = 0;
    int count = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits, ++count) {
        if (count == 4) {
            return -1;
        }
        index = index * 10 + (*digits - '0');
    }
    return count > 0 && *digits == '\0' ? index : -1;
}

} // namespace tarnsim
