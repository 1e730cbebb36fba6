// UTF-8 and UTF-16 conversion, upper-casing and code point counting through ICU.
#include "str_unicode.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "arg_check.h"
#include "str_nothrow.h"
#include "tarnsdk/str.h"

namespace tarnsdk {

namespace {

/* Upper-casing follows the root rules so that the result does not depend on the
 * process locale. */
constexpr const char *kCaseLocale = "";

// ICU takes int32_t lengths. The quarter bound leaves headroom for buffers that are sized as
// multiples of this length.
bool fits_icu_length(size_t length) {
    if (length > INT32_MAX / 4) {
        TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
        return false;
    }
    return true;
}

bool utf16_upper(const std::u16string &text, std::u16string &out) {
    // Upper-casing may lengthen the text (sharp s gives two letters): ICU tells how much.
    out.resize(text.size());
    // The first pass uses a buffer as long as the input. On overflow, ICU returns the length it
    // needs, the buffer is resized to that and the second pass fits. An overflow on the second
    // pass, or any other ICU failure, ends with the conversion code.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), kCaseLocale, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        // The result can also be shorter than the buffer, so it is trimmed to the length ICU
        // reports. A result that exactly fills the buffer comes only with a warning, which
        // U_FAILURE does not count.
        out.resize(static_cast<size_t>(length));
        return true;
    }
    TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
    return false;
}

/* One ICU conversion into out, sized first for capacity units; u_strToUTF8 and u_strFromUTF8
 * take the same arguments. */
template <typename Out, typename In, typename Convert>
bool icu_convert(Convert convert, const In &text, std::size_t capacity, Out &out) {
    // The buffer must already hold the longest possible result, because no retry follows. On
    // success it is cut down to the length ICU wrote.
    out.resize(capacity);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    convert(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
            static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
        return false;
    }
    out.resize(static_cast<size_t>(length));
    return true;
}

bool utf16_to_utf8(const std::u16string &text, std::string &out) {
    // At most three UTF-8 bytes per UTF-16 unit.
    return icu_convert(u_strToUTF8, text, text.size() * 3, out);
}

} // namespace

bool utf8_to_utf16(std::string_view text, std::u16string &out) {
    // Never more UTF-16 units than UTF-8 bytes.
    return fits_icu_length(text.size()) && icu_convert(u_strFromUTF8, text, text.size(), out);
}

bool utf8_to_upper_utf16(std::string_view text, std::u16string &out) {
    std::u16string wide;
    // The text is converted to UTF-16 first because u_strToUpper works on UTF-16 units.
    return utf8_to_utf16(text, wide) && utf16_upper(wide, out);
}

} // namespace tarnsdk

using namespace tarnsdk;

extern "C" {

int TLIBCUnicodeUTF8StrUpper(const char *szText, char *szOut, int cbOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szText, szText) || TLIBC_ARG_INVALID(0 <= cbOut, cbOut)) {
        return -1;
    }
    // The result is the byte length of the upper-cased text without its NUL. A null szOut or a
    // cbOut of 0 only asks for that length. With a cbOut of 4, "abc" is copied as "ABC", but
    // "abcd" leaves an empty text and returns 4, so the caller needs 5 bytes.
    return no_throw(-1, [&] {
        std::u16string upper;
        std::string result;
        if (!utf8_to_upper_utf16(szText, upper) || !utf16_to_utf8(upper, result)) {
            return -1;
        }
        if (szOut != nullptr && cbOut > 0) {
            // A result that does not fit is not cut: the caller gets an empty text and the
            // length it needs.
            size_t kept = result.size() < static_cast<size_t>(cbOut) ? result.size() : 0;
            memcpy(szOut, result.data(), kept);
            szOut[kept] = '\0';
        }
        return static_cast<int>(result.size());
    });
}

int TLIBCUnicodeUTF8StrCountChar(const char *szText) {
    if (TLIBC_ARG_INVALID(((void *)0) != szText, szText)) {
        return -1;
    }
    size_t length = strlen(szText);
    if (!fits_icu_length(length)) {
        return -1;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(szText);
    int32_t position = 0;
    int count = 0;
    // U8_NEXT advances position over one whole sequence and yields a negative code point for an
    // ill-formed one. For example, "aé" is three bytes and counts as 2.
    while (position < static_cast<int32_t>(length)) {
        UChar32 codePoint = 0;
        U8_NEXT(bytes, position, static_cast<int32_t>(length), codePoint);
        if (codePoint < 0) {
            TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
            return -1;
        }
        ++count;
    }
    return count;
}

// *ppOut is either null or a buffer from malloc or realloc of *pcchOut units, and the caller frees
// it afterwards. A null buffer is passed with capacity 0, which makes the first pass a size query.
// The input must be NUL-terminated. The result is the number of units without the terminator.
int TLIBCUnicodeUTF16StrUpper(const uint16_t *pText, uint16_t **ppOut, int *pcchOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != pText, pText) ||
        TLIBC_ARG_INVALID(((void *)0) != ppOut, ppOut) ||
        TLIBC_ARG_INVALID(((void *)0) != pcchOut, pcchOut) ||
        TLIBC_ARG_INVALID(0 <= *pcchOut, *pcchOut)) {
        return -1;
    }
    const auto *text = reinterpret_cast<const UChar *>(pText);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strToUpper(reinterpret_cast<UChar *>(*ppOut), *ppOut ? *pcchOut : 0,
                                      text, -1, kCaseLocale, &status);
        // An exact fit also needs growing, because ICU then cannot add the terminator. The
        // INT32_MAX guard keeps length + 1 from overflowing.
        if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
            if (attempt > 0 || length == INT32_MAX) {
                break;
            }
            auto *grown = static_cast<uint16_t *>(
                realloc(*ppOut, (static_cast<size_t>(length) + 1) * sizeof(uint16_t)));
            // When realloc fails, the old buffer stays in *ppOut and the caller still owns it.
            if (grown == nullptr) {
                TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
                return -1;
            }
            *ppOut = grown;
            *pcchOut = length + 1;
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        return length;
    }
    TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
    return -1;
}

} // extern "C"
