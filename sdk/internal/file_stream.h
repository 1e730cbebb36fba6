/* Owner of one stdio stream: closed when the owner goes away. */
#ifndef TARNSDK_FILE_STREAM_H
#define TARNSDK_FILE_STREAM_H

#include <cstdio>
#include <utility>

namespace tarnsdk {

class UniqueFile {
  public:
    UniqueFile() = default;
    explicit UniqueFile(FILE *stream) : stream_(stream) {}
    UniqueFile(const UniqueFile &) = delete;
    UniqueFile &operator=(const UniqueFile &) = delete;
    // Moving leaves the source holding null, so exactly one owner ever calls fclose() on a stream.
    UniqueFile(UniqueFile &&other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
    UniqueFile &operator=(UniqueFile &&other) noexcept {
        if (this != &other) {
            // The self-move check matters: reset() closes the current stream before storing the
            // new one, so moving into itself would close a stream it still holds.
            reset(std::exchange(other.stream_, nullptr));
        }
        return *this;
    }
    ~UniqueFile() { reset(); }

    FILE *get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    // Gives up ownership without closing; the caller must then close the stream.
    FILE *release() { return std::exchange(stream_, nullptr); }
    void reset(FILE *stream = nullptr) {
        if (stream_ != nullptr) {
            // The fclose() result is dropped here; close() reports it.
            std::fclose(stream_);
        }
        stream_ = stream;
    }
    /* Closes now and reports the result of fclose(). */
    int close() { return stream_ != nullptr ? std::fclose(std::exchange(stream_, nullptr)) : 0; }

  private:
    FILE *stream_ = nullptr;
};

} // namespace tarnsdk

#endif
