// The event logs of old releases, ring-buffer record files in "/var/log", become the
// tab-separated text logs of "/var/log/tarnlog", one line per record with its message spelled
// out.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_stream.h"
#include "tarnsdk/error.h"
#include "tarnsdk/event.h"
#include "updater_lib_migration_steps.h"

namespace {

// Created with mode 0700 when it is missing.
constexpr const char *kTextLogDir = "/var/log/tarnlog";
constexpr const char *kLogNames[] = {"tarnsys",  "tarnconn",   "tarnbackup",
                                     "tarncopy", "tarnnetbkp", "tarnsur"};
// Offset where records begin, and where a wrapped ring continues.
constexpr long kRecordArea = 16;
// Offset of two little-endian 32-bit values, the start position and then the end position.
constexpr long kPointers = 8;
constexpr size_t kMaxPath = 127;

enum class Walk { Done, Stop };

// Reads records that each start with a 2-byte little-endian length. The length counts those 2
// bytes, and the body after them goes to TARNLogRecordConvert.
class RecordWalker {
  public:
    RecordWalker(std::FILE *pIn, std::FILE *pOut) : in_(pIn), out_(pOut) {}

    /* Converts records from the position on: up to end when bounded, else to the end of the
     * file. Stop means the log's conversion ends altogether. */
    Walk walk(long position, long end, bool bounded) {
        if (std::fseek(in_, position, SEEK_SET) != 0) {
            return Walk::Done;
        }
        for (;;) {
            if (bounded && position >= end) {
                return Walk::Done;
            }
            unsigned char rgLength[2];
            if (std::fread(rgLength, 1, sizeof(rgLength), in_) != sizeof(rgLength)) {
                return Walk::Done;
            }
            // For example, the bytes 0x1A 0x00 give 26, so a 24-byte body is read and the next
            // record starts 26 bytes further on.
            const size_t length = static_cast<size_t>(rgLength[0] | (rgLength[1] << 8));
            if (length == 0) {
                return Walk::Done;
            }
            // A length of 1 ends a bounded stretch, but in the unbounded stretch it stops the
            // whole log, so the wrapped part is not read.
            if (length == 1) {
                return bounded ? Walk::Done : Walk::Stop;
            }
            if (!read_body(length - 2)) {
                return Walk::Done;
            }
            TARNLogRecordConvert(out_, body_.data(), length - 2);
            // position is only compared with end; reading continues from the stream's own
            // position.
            position += static_cast<long>(length);
        }
    }

  private:
    // body_ only grows, so one buffer serves every record of the log.
    bool read_body(size_t cb) {
        if (body_.size() < cb) {
            body_.resize(cb);
        }
        return std::fread(body_.data(), 1, cb, in_) == cb;
    }
    std::FILE *in_;
    std::FILE *out_;
    std::vector<unsigned char> body_;
};

bool read_pointer(std::FILE *pIn, long offset, int32_t &value) {
    unsigned char rgBytes[4];
    if (std::fseek(pIn, offset, SEEK_SET) != 0 ||
        std::fread(rgBytes, 1, sizeof(rgBytes), pIn) != sizeof(rgBytes)) {
        return false;
    }
    value = static_cast<int32_t>(
        static_cast<uint32_t>(rgBytes[0]) | (static_cast<uint32_t>(rgBytes[1]) << 8) |
        (static_cast<uint32_t>(rgBytes[2]) << 16) | (static_cast<uint32_t>(rgBytes[3]) << 24));
    return true;
}

void convert_records(std::FILE *pIn, std::FILE *pOut) {
    int32_t start = 0;
    int32_t end = 0;
    // Unreadable pointers mean the file has too few bytes, and nothing is converted.
    if (!read_pointer(pIn, kPointers, start) || !read_pointer(pIn, kPointers + 4, end)) {
        return;
    }
    RecordWalker walker(pIn, pOut);
    if (start <= end) {
        walker.walk(start, end, true);
        return;
    }
    // Wrapped ring: from start to the end of the file, then from the record area's start.
    if (walker.walk(start, 0, false) == Walk::Stop || end == kRecordArea) {
        return;
    }
    walker.walk(kRecordArea, end, true);
}

void convert_log(const char *szName) {
    char szOld[kMaxPath + 1];
    char szNew[kMaxPath + 1];
    std::snprintf(szOld, sizeof(szOld), "/var/log/%s.log", szName);
    std::snprintf(szNew, sizeof(szNew), "/var/log/tarnlog/%s.log", szName);
    struct stat status {};
    if (stat(szOld, &status) != 0) {
        return;
    }
    TLIBC_LOG_ERR("Log Convert %s to %s", szOld, szNew);
    // The new log is created or truncated before the old one is read.
    tarnsdk::UniqueFile output(std::fopen(szNew, "we"));
    if (!output) {
        TLIBC_LOG_ERR("output log file open failed [%d]", errno);
        return;
    }
    {
        tarnsdk::UniqueFile input(std::fopen(szOld, "re"));
        if (!input) {
            TLIBC_LOG_ERR("input log file open failed [%d]", errno);
        } else {
            convert_records(input.get(), output.get());
        }
    }
    // Closes and flushes the output before the old file is removed, even when the input could not
    // be opened.
    output.reset();
    ::unlink(szOld);
}

} // namespace

extern "C" int UpdateLogConvert(void) {
    // An existing entry is accepted here, and the stat below checks that it really is a directory.
    if (::mkdir(kTextLogDir, 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    struct stat status {};
    if (stat(kTextLogDir, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return -1;
    }
    // Each log is converted on its own; a failure in one does not stop the others or change the 0
    // result.
    for (const char *szName : kLogNames) {
        convert_log(szName);
    }
    return 0;
}
