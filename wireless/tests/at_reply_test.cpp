// Cleaning of raw modem answers and the redaction of secret-bearing commands in log lines.
#include <gtest/gtest.h>

#include "at_reply.h"

using tarnwireless::usbmodem_lib::CleanATReply;
using tarnwireless::usbmodem_lib::RedactATCommand;

namespace {

struct CleanCase {
    const char *raw;
    const char *command;
    const char *reply;
};

// Each row holds the raw input, the command sent and the expected cleaned text; a trailing piece
// without a line end is dropped, as "OK\r\nunfinished" gives "OK\n".
TEST(ATReply, CleansEchoBlankLinesAndCarriageReturns) {
    const CleanCase cases[] = {
        {"AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "AT+CSQ", "+CSQ: 17,99\nOK\n"},
        {"+CSQ: 17,99\r\n\r\nOK\r\n", "AT+CSQ", "+CSQ: 17,99\nOK\n"},
        {"\r\nOK\r\n", "AT", "OK\n"},
        {"OK\r\n\nignored\r\n", "AT+CSQ", "OK\n"},
        {"OK\r\nunfinished", "AT+CSQ", "OK\n"},
        {"no line end at all", "AT+CSQ", ""},
        {"first\nsecond\r\n", "AT+X", "first\nsecond\n"},
        {"a\rb\rc\n", "AT+X", "a\nb\rc"},
        {"", "AT+CSQ", ""},
    };
    for (const CleanCase &c : cases) {
        // Streaming c.raw into the failure message names the row that failed.
        EXPECT_EQ(CleanATReply(c.raw, c.command), c.reply) << c.raw;
    }
}

// CPIN and CPWD lose all their arguments; CLCK keeps the facility and mode but loses the password;
// a query or a CLCK without a password passes unchanged.
TEST(ATReply, RedactsPinBearingCommandsOnly) {
    EXPECT_EQ(RedactATCommand("AT+CPIN=1234"), "AT+CPIN=***");
    EXPECT_EQ(RedactATCommand("AT+CPIN=\"12345678\",\"1234\""), "AT+CPIN=***");
    EXPECT_EQ(RedactATCommand("AT+CPWD=\"SC\",\"1111\",\"2222\""), "AT+CPWD=***");
    EXPECT_EQ(RedactATCommand("AT+CLCK=\"SC\",1,\"1111\""), "AT+CLCK=\"SC\",1***");
    EXPECT_EQ(RedactATCommand("AT+CLCK=\"SC\",2"), "AT+CLCK=\"SC\",2");
    EXPECT_EQ(RedactATCommand("AT+CPIN?"), "AT+CPIN?");
}

} // namespace
