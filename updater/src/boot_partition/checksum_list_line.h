/* The lines of a boot partition's checksum list "checksum.tarn", taken apart without touching
 * any file: data lines of five words, the optional "# Tarncksum" trailer with the sums of the
 * lines before it, and the sample rules that turn a line's position into a file offset. */
#ifndef UPDATER_CHECKSUM_LIST_LINE_H
#define UPDATER_CHECKSUM_LIST_LINE_H

#include <cstdint>
#include <optional>
#include <string>

namespace updt {

/* Longest words of a data line: checksum, size, name, position, sample. */
inline constexpr size_t kChecksumWordMax = 15;
inline constexpr size_t kChecksumNameMax = 255;

struct ChecksumLine {
    std::string checksum; /* first word of the checksum tool */
    std::string size;     /* second word, compared as text with the tool's byte count */
    std::string name;     /* relative to the list's directory */
    int64_t cbFile = 0;   /* the size word as a number */
    int64_t position = 0; /* sample offset plus file size; negative: any offset */
    int64_t sample = 0;   /* sum of the sampled bytes */
};

/* Sums of size, position and sample over the data lines, as the trailer states them (32-bit
 * signed, wrapping like the list builder's). */
struct ChecksumSums {
    int32_t size = 0;
    int32_t position = 0;
    int32_t sample = 0;
    bool operator==(const ChecksumSums &) const = default;
    void add(const ChecksumLine &line);
};

/* The five words of a data line; none when a word is missing, longer than its limit, or a
 * number word is not a decimal number. Leading blanks and tabs are skipped; words after the
 * fifth are ignored. */
std::optional<ChecksumLine> parse_checksum_line(const std::string &line);

/* The sums of a trailer line ("#", optional blanks, "Tarncksum", three decimal words); none when
 * the line is no well-formed trailer. */
std::optional<ChecksumSums> parse_checksum_trailer(const std::string &line);

/* Where a regular file of cbFile bytes is sampled for a line's position: the offset, or none when
 * the position lies before the file (position below the size). A negative position takes
 * randomOffset (below the size). When fewer than four bytes remain, the sample moves back four
 * bytes, or to the last four bytes of the file (0 for files under four bytes). */
std::optional<int64_t> sample_offset(int64_t position, int64_t cbFile, int64_t randomOffset);

} // namespace updt

#endif
