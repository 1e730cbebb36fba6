/*
 * Takes checksum-list lines apart as text only. next_word cuts blank-separated words under a
 * length limit, and decimal turns a word into a number; parse_checksum_line and
 * parse_checksum_trailer are built on both. ChecksumSums::add folds each data line into running
 * 32-bit sums that wrap, so a caller can compare them with the sums a trailer states.
 * sample_offset is plain arithmetic on a line's position and the file size.
 */
#include "checksum_list_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool ends_word(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* The next word at *pAt (blanks before it skipped); none when there is none or it is longer than
 * cchMax. */
std::optional<std::string> next_word(const char **pAt, size_t cchMax) {
    // *pAt moves only on success, so a failed word leaves the cursor where it was. An empty word,
    // at the end of the text or at a line break, also counts as none.
    const char *at = *pAt;
    while (is_blank(*at)) {
        ++at;
    }
    const char *start = at;
    while (!ends_word(*at)) {
        ++at;
    }
    size_t length = static_cast<size_t>(at - start);
    if (length == 0 || length > cchMax) {
        return std::nullopt;
    }
    *pAt = at;
    return std::string(start, length);
}

std::optional<int64_t> decimal(const std::string &word) {
    errno = 0;
    char *end = nullptr;
    // strtoll accepts an optional sign, so "-1" is a valid position. errno catches values beyond
    // long long, and *end rejects trailing characters such as "12k".
    long long value = strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<int64_t>(value);
}

int32_t wrapping_add(int32_t sum, int64_t value) {
    // Adds modulo 2^32: INT32_MAX plus 1 gives INT32_MIN. value is cut to its low 32 bits first.
    return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(value));
}

} // namespace

namespace updt {

void ChecksumSums::add(const ChecksumLine &line) {
    size = wrapping_add(size, line.cbFile);
    position = wrapping_add(position, line.position);
    sample = wrapping_add(sample, line.sample);
}

std::optional<ChecksumLine> parse_checksum_line(const std::string &text) {
    const char *at = text.c_str();
    const size_t limits[] = {kChecksumWordMax, kChecksumWordMax, kChecksumNameMax, kChecksumWordMax,
                             kChecksumWordMax};
    std::string words[5];
    for (size_t i = 0; i < 5; ++i) {
        std::optional<std::string> word = next_word(&at, limits[i]);
        if (!word) {
            return std::nullopt;
        }
        words[i] = std::move(*word);
    }
    std::optional<int64_t> cbFile = decimal(words[1]);
    std::optional<int64_t> position = decimal(words[3]);
    std::optional<int64_t> sample = decimal(words[4]);
    // Only the size must be non-negative. A negative position stays allowed and means any offset
    // (see sample_offset).
    if (!cbFile || !position || !sample || *cbFile < 0) {
        return std::nullopt;
    }
    return ChecksumLine{words[0], words[1], words[2], *cbFile, *position, *sample};
}

std::optional<ChecksumSums> parse_checksum_trailer(const std::string &text) {
    const char *at = text.c_str();
    // The '#' must be the very first character; blanks are allowed only after it, before the
    // keyword.
    if (*at != '#') {
        return std::nullopt;
    }
    ++at;
    std::optional<std::string> keyword = next_word(&at, kChecksumWordMax);
    if (!keyword || *keyword != "Tarncksum") {
        return std::nullopt;
    }
    int64_t values[3];
    for (int64_t &value : values) {
        std::optional<std::string> word = next_word(&at, kChecksumWordMax);
        std::optional<int64_t> number = word ? decimal(*word) : std::nullopt;
        if (!number || *number < INT32_MIN || *number > INT32_MAX) {
            return std::nullopt;
        }
        value = *number;
    }
    return ChecksumSums{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]),
                        static_cast<int32_t>(values[2])};
}

std::optional<int64_t> sample_offset(int64_t position, int64_t cbFile, int64_t randomOffset) {
    int64_t offset = 0;
    if (position < 0) {
        offset = randomOffset;
    } else {
        // position carries the file size added on: a size of 800 and a position of 1000 give
        // offset 200.
        offset = position - cbFile;
        if (offset < 0) {
            return std::nullopt;
        }
    }
    // Four bytes are read from offset. With size 800, offset 798 gives 801 >= 800, so it moves
    // back to 794. A 2-byte file at offset 0 stays at 0.
    if (offset + 3 >= cbFile) {
        if (offset >= 4) {
            offset -= 4;
        } else {
            offset = cbFile >= 4 ? cbFile - 4 : 0;
        }
    }
    return offset;
}

} // namespace updt
