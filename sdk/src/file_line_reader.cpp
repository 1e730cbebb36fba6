#include "file_line_reader.h"

#include <cstdlib>
#include <cstring>

namespace tarnsdk {

LineReader::~LineReader() {
    std::free(buffer_);
}

bool LineReader::next() {
    length_ = getline(&buffer_, &capacity_, stream_);
    if (length_ < 0) {
        // getline() reports the end of the file and failures (read error, no memory) alike.
        failed_ = std::ferror(stream_) != 0 || std::feof(stream_) == 0;
        length_ = 0;
        textLength_ = 0;
        return false;
    }
    textLength_ = strnlen(buffer_, static_cast<size_t>(length_));
    return true;
}

bool LineReader::rewind() {
    failed_ = false;
    length_ = 0;
    textLength_ = 0;
    std::clearerr(stream_);
    return std::fseek(stream_, 0, SEEK_SET) == 0;
}

} // namespace tarnsdk
