/* The process listing of "/bin/ps", run without a shell and read back line by line. */
#ifndef TARNSDK_PROC_PS_LISTING_H
#define TARNSDK_PROC_PS_LISTING_H

#include <string_view>

#include "file_line_reader.h"
#include "file_stream.h"

namespace tarnsdk {

/* Runs "/bin/ps <option>" with its standard output on fdOut: true when it ran and exited 0. */
bool ps_listing_write(const char *szOption, int fdOut) noexcept;

/* A stream reading the listing written into fd from its start; empty on failure. */
UniqueFile ps_listing_open(int fd) noexcept;

/* Calls onLine(text) for each line of the listing in fd until it returns false: false when the
 * listing could not be read. */
template <typename OnLine> bool ps_listing_read(int fd, OnLine &&onLine) {
    UniqueFile stream = ps_listing_open(fd);
    if (!stream) {
        return false;
    }
    LineReader reader(stream.get());
    while (reader.next()) {
        if (!onLine(reader.text())) {
            return true;
        }
    }
    return !reader.failed();
}

} // namespace tarnsdk

#endif
