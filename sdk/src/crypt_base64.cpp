// Base64 (RFC 4648 alphabet, "=" padding) of the stored password forms, and the stored form
// itself.
#include <cstring>
#include <memory>
#include <new>

#include "tarnsdk/crypt.h"
#include "tarnsdk/error.h"

namespace {

// Each character's position in this string is the 6-bit value it stands for, and sextet reads that
// position back by searching the string.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* Writes the four characters of one group of one to three bytes. */
void encode_group(const unsigned char *pGroup, size_t cb, char *szOut) {
    // The group is packed big-endian into 24 bits, with missing bytes as zero; each character
    // takes the next 6 bits from the top, and positions no input byte reached become '='. Example:
    // the single byte 0x4D gives bits 0x4D0000 and the characters 'T', 'Q', '=', '='.
    const unsigned int bits = (static_cast<unsigned int>(pGroup[0]) << 16) |
                              (cb > 1 ? static_cast<unsigned int>(pGroup[1]) << 8 : 0U) |
                              (cb > 2 ? static_cast<unsigned int>(pGroup[2]) : 0U);
    szOut[0] = kAlphabet[(bits >> 18) & 0x3f];
    szOut[1] = kAlphabet[(bits >> 12) & 0x3f];
    szOut[2] = cb > 1 ? kAlphabet[(bits >> 6) & 0x3f] : '=';
    szOut[3] = cb > 2 ? kAlphabet[bits & 0x3f] : '=';
}

int sextet(char c) {
    // The null character is excluded first because strchr would otherwise find the string's
    // terminator and map it to 64; '=' is not in the alphabet, so it yields -1.
    const char *found = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
    return found != nullptr ? static_cast<int>(found - kAlphabet) : -1;
}

/* Encodes groups of three until cb bytes are done or, with stopAtZero, before a group whose
 * first byte is zero. */
int encode(const unsigned char *pIn, size_t cb, bool stopAtZero, char *szOut, size_t cbOut) {
    if (pIn == nullptr || szOut == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t written = 0;
    for (size_t i = 0; i < cb; i += 3) {
        if (stopAtZero && pIn[i] == 0) {
            break;
        }
        // Room is kept for these four characters plus the terminator, so a group succeeds only
        // when cbOut is at least written + 5.
        if (written + 4 >= cbOut) {
            TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
            return -1;
        }
        encode_group(pIn + i, cb - i < 3 ? cb - i : 3, szOut + written);
        written += 4;
    }
    // This is reached unchecked only when no group was encoded, for example when cb is 0;
    // otherwise the loop has already proved there is room for the terminator.
    if (cbOut == 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    szOut[written] = '\0';
    return static_cast<int>(written);
}

} // namespace

extern "C" int TARNEncodingBase64Encode(const unsigned char *pIn, size_t cb, char *szOut,
                                        size_t cbOut) {
    return encode(pIn, cb, false, szOut, cbOut);
}

extern "C" int TARNEncodingBase64EncodeToZero(const unsigned char *pIn, char *szOut, size_t cbOut) {
    if (pIn == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = std::strlen(reinterpret_cast<const char *>(pIn));
    // The terminator is counted, so a string whose length is not a multiple of three carries it
    // inside its last group. "ab" gives one three-byte group, while "abc" stops before its second
    // group, which starts at the terminator.
    return encode(pIn, length + 1, true, szOut, cbOut);
}

extern "C" int TARNEncodingBase64Decode(const char *szText, size_t cchText, unsigned char *pOut,
                                        size_t *pcbOut) {
    // Every failure returns 0 without setting an error code. *pcbOut is the capacity on entry and
    // becomes the decoded byte count only on success, while pOut may already be partly written
    // after a failure. Empty text succeeds with 0 bytes.
    if (szText == nullptr || pOut == nullptr || pcbOut == nullptr || cchText % 4 != 0) {
        return 0;
    }
    size_t written = 0;
    for (size_t i = 0; i < cchText; i += 4) {
        const bool last = i + 4 == cchText;
        const int padding = (szText[i + 3] == '=' ? 1 : 0) + (szText[i + 2] == '=' ? 1 : 0);
        // Padding only at the end of the last group, and never a lone "=" before a character.
        if ((padding > 0 && !last) || (szText[i + 2] == '=' && szText[i + 3] != '=')) {
            return 0;
        }
        // Padded positions keep 0 instead of sextet's -1 for '='.
        int values[4] = {sextet(szText[i]), sextet(szText[i + 1]), 0, 0};
        for (int k = 2; k < 4 - padding; ++k) {
            values[k] = sextet(szText[i + k]);
        }
        if (values[0] < 0 || values[1] < 0 || values[2] < 0 || values[3] < 0) {
            return 0;
        }
        const unsigned int bits = (static_cast<unsigned int>(values[0]) << 18) |
                                  (static_cast<unsigned int>(values[1]) << 12) |
                                  (static_cast<unsigned int>(values[2]) << 6) |
                                  static_cast<unsigned int>(values[3]);
        // One '=' leaves two bytes and two leave one, so "TQ==" decodes to the single byte 0x4D.
        const size_t bytes = 3 - static_cast<size_t>(padding);
        if (written + bytes > *pcbOut) {
            return 0;
        }
        for (size_t k = 0; k < bytes; ++k) {
            pOut[written++] = static_cast<unsigned char>((bits >> (16 - 8 * k)) & 0xff);
        }
    }
    *pcbOut = written;
    return 1;
}

extern "C" char *TLIBCryptSzEncrypt(const char *szClear, char *szOut, size_t cbOut) {
    if (szClear == nullptr || szOut == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const size_t length = std::strlen(szClear);
    // This is exactly what encode writes for length bytes plus its terminator: length 5 needs (7 /
    // 3) * 4 + 1 = 9 bytes.
    if ((length + 2) / 3 * 4 + 1 > cbOut) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> cipher(new (std::nothrow) unsigned char[length + 1]);
    if (!cipher) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The cipher is as long as the clear text, so length bytes are encoded; the result is szOut,
    // or null when enciphering or encoding fails.
    const bool encoded =
        TARNBufCrypt(reinterpret_cast<const unsigned char *>(szClear), cipher.get(), length) == 0 &&
        encode(cipher.get(), length, false, szOut, cbOut) >= 0;
    // The cipher output is as secret as the clear text.
    explicit_bzero(cipher.get(), length + 1);
    return encoded ? szOut : nullptr;
}
