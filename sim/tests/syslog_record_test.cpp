/*
 * Checks that parse_syslog_datagram turns one raw datagram into a severity and message text, and
 * that format_capture_line writes a record as "<severity>message\n". The cases cover headers with
 * and without timestamps and tags, trailing newlines, and input whose header is missing or
 * unusable.
 */
#include "syslog_record.h"

#include <gtest/gtest.h>

namespace {

struct DatagramCase {
    const char *datagram;
    int severity;
    const char *message;
};

class SyslogDatagram : public testing::TestWithParam<DatagramCase> {};

TEST_P(SyslogDatagram, YieldsSeverityAndMessageText) {
    const DatagramCase &c = GetParam();
    tarnsim::SyslogEntry entry = tarnsim::parse_syslog_datagram(c.datagram);
    EXPECT_EQ(entry.severity, c.severity);
    EXPECT_EQ(entry.message, std::string_view(c.message));
}

// Severity is the priority number modulo 8 (11, 14 and 131 give 3, 6 and 3). Timestamp, tag and
// one space go; trailing LFs go and CRs stay. A missing header, 999 or a non-digit gives 5 and
// keeps the whole text.
INSTANTIATE_TEST_SUITE_P(
    Headers, SyslogDatagram,
    testing::Values(
        DatagramCase{"<11>Dec 14 14:44:00 updater[42]: updater.cpp:12 Start of the updater...\n", 3,
                     "updater.cpp:12 Start of the updater..."},
        DatagramCase{"<14>Dec  4 09:05:01 updater: text", 6, "text"},
        DatagramCase{"<3>Jan  1 00:00:00 tag: a: b: c\n\n", 3, "a: b: c"},
        DatagramCase{"<131>Feb 28 23:59:59 t[1]:   indented\r\n", 3, "  indented\r"},
        DatagramCase{"<7>Mar  3 03:03:03 tag: ", 7, ""},
        DatagramCase{"<6>not a timestamp: kept", 6, "not a timestamp: kept"},
        DatagramCase{"no header at all\n", 5, "no header at all"},
        DatagramCase{"<999>Dec 14 14:44:00 t: too high", 5, "<999>Dec 14 14:44:00 t: too high"},
        DatagramCase{"<x>text", 5, "<x>text"}));

TEST(SyslogCaptureLine, IsSeverityInBracketsThenMessage) {
    EXPECT_EQ(tarnsim::format_capture_line({3, "a:1 b"}), "<3>a:1 b\n");
}

} // namespace
