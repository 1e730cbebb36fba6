/* Reads a stream line by line into a growing buffer, so that no line is ever cut. */
#ifndef TARNSDK_FILE_LINE_READER_H
#define TARNSDK_FILE_LINE_READER_H

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnsdk {

class LineReader {
  public:
    LineReader() = default;
    explicit LineReader(FILE *stream) : stream_(stream) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader();

    void attach(FILE *stream) { stream_ = stream; }
    /* Reads the next line; false at the end of the file or on a read error. */
    bool next();
    /* True when reading stopped for another reason than the end of the file. */
    bool failed() const { return failed_; }
    /* Starts again from the beginning of the file; false when the stream cannot seek. */
    bool rewind();

    /* Every byte of the current line, line end included (NUL bytes included too). */
    std::string_view raw() const { return {buffer_, static_cast<size_t>(length_)}; }
    /* The current line as the line rules see it: up to the first NUL byte. The view is
     * followed by a NUL in memory, so its data() is a C string. */
    std::string_view text() const { return {buffer_, textLength_}; }

  private:
    FILE *stream_ = nullptr;
    char *buffer_ = nullptr;
    size_t capacity_ = 0;
    ssize_t length_ = 0;
    size_t textLength_ = 0;
    bool failed_ = false;
};

enum class LineSearch { Found, NotFound, ReadFailed };

/* Reads the stream line by line; pick(line, pKept) answers whether a line counts and stores
 * what is kept of it in *pKept. The search ends at the first line that counts, or with `last`
 * goes on so that the last one's is kept. */
template <typename Pick>
LineSearch find_line(FILE *stream, bool last, Pick pick, std::string *pKept) {
    LineReader reader(stream);
    LineSearch outcome = LineSearch::NotFound;
    while (reader.next()) {
        if (!pick(reader.text(), pKept)) {
            continue;
        }
        outcome = LineSearch::Found;
        if (!last) {
            break;
        }
    }
    return reader.failed() ? LineSearch::ReadFailed : outcome;
}

} // namespace tarnsdk

#endif
