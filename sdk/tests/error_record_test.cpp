/*
 * Checks the error record read back through TLIBCErrGet, TLIBCErrorGetFile and TLIBCErrorGetLine,
 * together with the log append and truncate functions. TLIBCErrSet clears the file and line, while
 * TLIBCErrSetEx and the TLIBC_ERR_SET macro record them. A successful call leaves an earlier code
 * untouched. Each log failure records its own code: bad parameter, open or write.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tarnsdk/error.h"
#include "temp_dir.h"

namespace {

TEST(ErrorRecord, SetWithoutPositionClearsFileAndLine) {
    // A position is set first so the next call can be seen to clear it.
    TLIBCErrSetEx(0x0900, "somewhere.c", 42);
    TLIBCErrSet(TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(TLIBCErrGet(), 0x0D00);
    EXPECT_EQ(TLIBCErrorGetFile(), nullptr);
    EXPECT_EQ(TLIBCErrorGetLine(), 0);
}

TEST(ErrorRecord, MacroRecordsCallerFileWithoutDirectory) {
    // line is taken one line above the macro, so adding 1 matches the line the macro records.
    int line = __LINE__ + 1;
    TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
    EXPECT_EQ(TLIBCErrGet(), 0x2000);
    EXPECT_STREQ(TLIBCErrorGetFile(), "error_record_test.cpp");
    EXPECT_EQ(TLIBCErrorGetLine(), line);
}

TEST(ErrorRecord, SuccessfulCallLeavesEarlierCode) {
    tarntest::TempDir dir;
    TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
    // The log write succeeds but the earlier lock-timeout code stays, so the code means something
    // only after a failed call.
    ASSERT_EQ(TLIBCErrorLogSet(dir.file("log").c_str(), "ok"), 0);
    EXPECT_EQ(TLIBCErrGet(), 0x0400);
}

TEST(ErrorLog, AppendCreatesFileAndAddsOneNewline) {
    tarntest::TempDir dir;
    std::string log = dir.file("update.log");
    ASSERT_EQ(TLIBCErrorLogSet(log.c_str(), "first"), 0);
    ASSERT_EQ(TLIBCErrorLogSet(log.c_str(), "second line"), 0);
    // Each message gets one newline, and later calls append after earlier ones.
    EXPECT_EQ(tarntest::read_file(log), "first\nsecond line\n");
}

TEST(ErrorLog, AppendRejectsNullArguments) {
    tarntest::TempDir dir;
    EXPECT_EQ(TLIBCErrorLogSet(nullptr, "x"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(TLIBCErrorLogSet(dir.file("log").c_str(), nullptr), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

TEST(ErrorLog, AppendIntoMissingDirectoryFailsWithOpenCode) {
    tarntest::TempDir dir;
    EXPECT_EQ(TLIBCErrorLogSet(dir.file("missing/log").c_str(), "x"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OPEN);
}

TEST(ErrorLog, AppendToFullDeviceFailsWithWriteCode) {
    struct stat st {};
    // /dev/full opens but fails every write, which separates the write code from the open code.
    if (stat("/dev/full", &st) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    EXPECT_EQ(TLIBCErrorLogSet("/dev/full", "x"), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_WRITE);
}

TEST(ErrorLog, ResetTruncates) {
    tarntest::TempDir dir;
    std::string log = dir.file("log");
    tarntest::write_file(log, "old contents\n");
    ASSERT_EQ(TLIBCErrorLogReset(log.c_str()), 0);
    EXPECT_EQ(tarntest::read_file(log), "");
    // Truncating a path in a missing directory returns -1, as appending does.
    EXPECT_EQ(TLIBCErrorLogReset(dir.file("missing/log").c_str()), -1);
}

} // namespace
