// Small in-buffer text edits: lower-casing, colon decoding, replacing and escaping.
#include <cstdint>
#include <cstring>

#include "arg_check.h"
#include "tarnsdk/str.h"

extern "C" {

// Lower-cases ASCII letters only. With a null szOut it works in place; otherwise cbOut must hold
// length + 1 bytes. The loop runs to i == length, so the NUL is copied too.
char *TLIBCStrCaseLower(char *szText, char *szOut, int cbOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szText, szText)) {
        return nullptr;
    }
    size_t length = strlen(szText);
    if (szOut == nullptr) {
        szOut = szText;
    } else if (cbOut < 0 || static_cast<size_t>(cbOut) < length + 1) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return nullptr;
    }
    // ASCII only, whatever the process locale is.
    for (size_t i = 0; i <= length; ++i) {
        char c = szText[i];
        szOut[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return szOut;
}

// Decodes ";," to ':' and ";;" to ';' and returns the decoded length: "a;,b;;c" gives "a:b;c" and
// 5. cbOut must be at least the encoded length, 7 here, even though the output is shorter.
int TLIBCStrDecodeColon(const char *szEncoded, char *szOut, int cbOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szEncoded, szEncoded) ||
        TLIBC_ARG_INVALID(((void *)0) != szOut, szOut)) {
        return -1;
    }
    size_t length = strlen(szEncoded);
    if (cbOut < 0 || static_cast<size_t>(cbOut) < length) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = szEncoded[i];
        if (c == ';') {
            // At the end of the text, next is the NUL, so a trailing ';' also ends decoding.
            char next = szEncoded[i + 1];
            if (next != ',' && next != ';') {
                // A ';' followed by anything else stops decoding, and the rest of the text is
                // dropped without an error.
                break;
            }
            c = next == ',' ? ':' : ';';
            ++i;
        }
        // The output may be exactly as long as the text: the NUL must still fit.
        if (written + 1 >= static_cast<size_t>(cbOut)) {
            TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
            return -1;
        }
        szOut[written++] = c;
    }
    if (written >= static_cast<size_t>(cbOut)) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    szOut[written] = '\0';
    return static_cast<int>(written);
}

// Replaces only the first match, in place when szOut is null. It returns 1 when a match was
// replaced and 0 when none was found. "abcd" with "bc" replaced by "xyz" needs cbOut >= 6 and
// gives "axyzd".
int TLIBCStrReplace(const char *szPattern, char *szText, const char *szReplace, char *szOut,
                    int cbOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPattern, szPattern) ||
        TLIBC_ARG_INVALID(0 != *szPattern, *szPattern) ||
        TLIBC_ARG_INVALID(((void *)0) != szText, szText) ||
        TLIBC_ARG_INVALID(((void *)0) != szReplace, szReplace)) {
        return -1;
    }
    auto length = static_cast<int64_t>(strlen(szText));
    auto patternLength = static_cast<int64_t>(strlen(szPattern));
    auto replaceLength = static_cast<int64_t>(strlen(szReplace));
    char *out = szOut != nullptr ? szOut : szText;
    const char *found = strstr(szText, szPattern);
    // Without a match a separate output still receives the whole text.
    int64_t needed = length + replaceLength - patternLength + 1;
    // When szReplace is shorter than szPattern, the formula undercounts a full copy. In place,
    // cbOut is checked against the formula even when nothing matches.
    if (found == nullptr && out != szText && needed < length + 1) {
        needed = length + 1;
    }
    if (cbOut < needed) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    if (found == nullptr) {
        if (out != szText) {
            memcpy(out, szText, static_cast<size_t>(length) + 1);
        }
        return 0;
    }
    auto position = static_cast<size_t>(found - szText);
    // The tail counts the NUL: for "abcd" with "bc" at position 1, it is 4 - 2 - 1 + 1 = 2 bytes,
    // "d" plus the NUL.
    auto tail = static_cast<size_t>(length - patternLength) - position + 1;
    if (out == szText) {
        // memmove is needed because source and destination overlap in place. It runs before the
        // replacement is written, so a longer replacement does not overwrite the tail before it
        // moves.
        memmove(szText + position + replaceLength, found + patternLength, tail);
    } else {
        memcpy(out, szText, position);
        memcpy(out + position + replaceLength, found + patternLength, tail);
    }
    memcpy(out + position, szReplace, static_cast<size_t>(replaceLength));
    return 1;
}

// Removes the first match only, with the same cbOut rule as replacing with an empty text.
int TLIBCStrRemove(const char *szPattern, char *szText, char *szOut, int cbOut) {
    return TLIBCStrReplace(szPattern, szText, "", szOut, cbOut);
}

// Puts a backslash before every character, so n characters need 2n + 1 bytes: "ab" becomes \a\b
// and needs cbOut >= 5. When out of room, it still NUL-terminates the part already escaped.
int TLIBCStrEscapeAll(char *szOut, const char *szText, int cbOut) {
    if (TLIBC_ARG_INVALID(((void *)0) != szOut, szOut) ||
        TLIBC_ARG_INVALID(((void *)0) != szText, szText) || TLIBC_ARG_INVALID(0 < cbOut, cbOut)) {
        return -1;
    }
    size_t written = 0;
    for (const char *c = szText; *c != '\0'; ++c) {
        if (written + 2 >= static_cast<size_t>(cbOut)) {
            szOut[written] = '\0';
            TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
            return -1;
        }
        szOut[written++] = '\\';
        szOut[written++] = *c;
    }
    szOut[written] = '\0';
    return 0;
}

} // extern "C"
