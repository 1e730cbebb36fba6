// Heap buffers that grow: appending, formatting and the checked reallocation.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "str_test_support.h"
#include "tarnsdk/str.h"

// Allocation failures are part of what is tested: under AddressSanitizer a failed allocation
// must return null as it does in production instead of stopping the process.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using tarntest::clear_error;

/* Frees a C buffer at the end of a test. */
struct CBuffer {
    char *data = nullptr;
    ~CBuffer() { free(data); }
};

TEST(StrCat, MissingBufferIsCreatedWith1024Bytes) {
    CBuffer buffer;
    size_t size = 0;
    EXPECT_EQ(TLIBCStrCat(&buffer.data, &size, "0123456789"), 0);
    EXPECT_EQ(size, 1024u);
    EXPECT_STREQ(buffer.data, "0123456789");
}

TEST(StrCat, MissingBufferFitsALongText) {
    CBuffer buffer;
    size_t size = 0;
    std::string text(2000, 'x');
    EXPECT_EQ(TLIBCStrCat(&buffer.data, &size, text.c_str()), 0);
    EXPECT_EQ(size, 2001u);
    EXPECT_EQ(buffer.data, text);
}

TEST(StrCat, GrowsBy1024OrByTheTextSize) {
    struct {
        size_t textLength;
        size_t sizeAfter;
    } const cases[] = {{30, 2048}, {1022, 2048}, {1023, 2048}, {1500, 2525}};
    for (const auto &c : cases) {
        CBuffer buffer;
        size_t size = 0;
        std::string start(1000, 'a');
        std::string text(c.textLength, 'b');
        ASSERT_EQ(TLIBCStrCat(&buffer.data, &size, start.c_str()), 0);
        ASSERT_EQ(size, 1024u);
        EXPECT_EQ(TLIBCStrCat(&buffer.data, &size, text.c_str()), 0);
        EXPECT_EQ(size, c.sizeAfter) << c.textLength;
        EXPECT_EQ(std::string(buffer.data), start + text);
    }
}

TEST(StrCat, NoGrowthWhileTheTextFits) {
    CBuffer buffer;
    size_t size = 0;
    std::string expected;
    for (int i = 0; i < 102; ++i) {
        ASSERT_EQ(TLIBCStrCat(&buffer.data, &size, "0123456789"), 0);
        expected += "0123456789";
    }
    EXPECT_EQ(size, 1024u) << "1020 bytes and the NUL fit";
    EXPECT_EQ(std::string(buffer.data), expected);
    ASSERT_EQ(TLIBCStrCat(&buffer.data, &size, "0123"), 0);
    EXPECT_EQ(size, 2048u);
}

TEST(StrGet, NewBufferStartsAt256Bytes) {
    size_t size = 0;
    size_t length = 0;
    CBuffer buffer;
    buffer.data = TLIBCStrGet(nullptr, &size, &length, "%s-%d", "volume", 1);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_STREQ(buffer.data, "volume-1");
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(length, 8u);
}

TEST(StrGet, GrowsToTheTextLengthAndFormatsAgain) {
    std::string word(300, 'w');
    size_t size = 0;
    size_t length = 0;
    CBuffer buffer;
    buffer.data = TLIBCStrGet(nullptr, &size, &length, "<%s>", word.c_str());
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.data, "<" + word + ">");
    EXPECT_EQ(size, 303u);
    EXPECT_EQ(length, 302u);

    // A buffer that is large enough is reused as it is.
    char *reused = TLIBCStrGet(buffer.data, &size, &length, "%d", 42);
    ASSERT_EQ(reused, buffer.data);
    EXPECT_STREQ(reused, "42");
    EXPECT_EQ(size, 303u);
}

TEST(StrFormat, ReturnsANewBuffer) {
    CBuffer buffer;
    buffer.data = TLIBCStrFormat("/volume%d/%s", 2, "share");
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_STREQ(buffer.data, "/volume2/share");
}

TEST(StrGet, FormattingErrorFreesTheBuffer) {
    // A wide character that the C locale cannot convert makes formatting fail.
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    const wchar_t wide[] = {0x00E9, 0};
    size_t size = 16;
    char *buffer = static_cast<char *>(malloc(size));
    clear_error();
    // Freed by the call itself: the leak checker of the sanitizer build would see it.
    EXPECT_EQ(TLIBCStrGet(buffer, &size, nullptr, "%ls", wide), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_FORMAT);
    clear_error();
    EXPECT_EQ(TLIBCStrFormat("%ls", wide), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_FORMAT);
}

TEST(CheckAndRealloc, CreatesZeroFilledBuffer) {
    void *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(TLIBCCheckAndRealloc(&data, &size, 64), 0);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(std::string(static_cast<char *>(data), 64), std::string(64, '\0'));
    free(data);
}

TEST(CheckAndRealloc, GrowsOnlyWhenTooSmall) {
    void *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(TLIBCCheckAndRealloc(&data, &size, 8), 0);
    memcpy(data, "1234567", 8);
    void *before = data;
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, &size, 4), 0);
    EXPECT_EQ(data, before);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, &size, 4096), 0);
    EXPECT_EQ(size, 4096u);
    EXPECT_STREQ(static_cast<char *>(data), "1234567");
    free(data);
}

TEST(CheckAndRealloc, FailedGrowthFreesTheBuffer) {
    // Beyond PTRDIFF_MAX, which malloc refuses on every architecture; half the address space
    // can still be had by a 32-bit process.
    constexpr size_t kUnallocatable = SIZE_MAX - 4095;
    void *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(TLIBCCheckAndRealloc(&data, &size, 8), 0);
    clear_error();
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, &size, kUnallocatable), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OUT_OF_MEMORY);
    clear_error();
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, &size, kUnallocatable), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_OUT_OF_MEMORY);
}

TEST(CheckAndRealloc, ZeroNeedOrNullSizeIsBadParameter) {
    void *data = nullptr;
    size_t size = 0;
    clear_error();
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, &size, 0), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    clear_error();
    EXPECT_EQ(TLIBCCheckAndRealloc(&data, nullptr, 8), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
    EXPECT_EQ(data, nullptr);
}

} // namespace
