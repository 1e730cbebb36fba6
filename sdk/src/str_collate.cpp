// The process collator and the case-insensitive ordering of UTF-8 texts.
#include <cstring>
#include <unicode/ucol.h>

#include "arg_check.h"
#include "str_nothrow.h"
#include "str_unicode.h"
#include "tarnsdk/str.h"

namespace {

// Maps the name a caller passes to the locale id given to ICU.
struct CollatorLocale {
    const char *name; // the name callers use
    const char *icuId;
};

// The name lookup is an exact, case-sensitive match. The first entry is the initial locale, and an
// empty id opens ICU's root collation.
constexpr CollatorLocale kCollatorLocales[] = {
    {"", ""},
    {"de_DE", "de_DE"},
    {"en_US", "en_US"},
    {"es_ES", "es_ES"},
    {"fr_FR", "fr_FR"},
    {"it_IT", "it_IT"},
    {"ja_JP", "ja_JP"},
    {"ko_KR", "ko_KR"},
    {"pt_BR", "pt_BR"},
    {"zh__PINYIN", "zh@collation=pinyin"},
    {"zh_TW_STROKE", "zh_TW@collation=stroke"},
};

// Changed only by TLIBCUnicodeCollatorLocaleSet, which also drops gCollator so the two stay in
// step.
const CollatorLocale *gLocale = &kCollatorLocales[0];
// Opened on first use and kept for the life of the process.
UCollator *gCollator = nullptr;

// Opens the collator of gLocale on first use. A failure leaves gCollator null, so the next call
// tries again.
UCollator *process_collator() {
    if (gCollator == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *opened = ucol_open(gLocale->icuId, &status);
        if (U_FAILURE(status) || opened == nullptr) {
            ucol_close(opened);
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return nullptr;
        }
        gCollator = opened;
    }
    return gCollator;
}

} // namespace

namespace tarnsdk {

// Builds an ICU sort key for the upper-cased text, so keys order texts as
// TLIBCUnicodeUTF8StrCaseCmp does, ignoring case. key receives the bytes ICU reports as needed.
bool case_collation_key(std::string_view text, std::string &key) {
    std::u16string upper;
    if (!utf8_to_upper_utf16(text, upper)) {
        return false;
    }
    UCollator *collator = process_collator();
    if (collator == nullptr) {
        return false;
    }
    // The first guess is 4 bytes per UTF-16 unit plus 16: 10 units try 56 bytes.
    key.resize(upper.size() * 4 + 16);
    for (;;) {
        int32_t needed = ucol_getSortKey(collator, upper.data(), static_cast<int32_t>(upper.size()),
                                         reinterpret_cast<uint8_t *>(key.data()),
                                         static_cast<int32_t>(key.size()));
        if (needed <= 0) {
            TLIBC_ERR_SET(TLIBC_ERR_CONVERSION);
            return false;
        }
        if (static_cast<size_t>(needed) <= key.size()) {
            key.resize(static_cast<size_t>(needed));
            return true;
        }
        // ICU reported a larger size, so the loop retries once with exactly that size.
        key.resize(static_cast<size_t>(needed));
    }
}

} // namespace tarnsdk

extern "C" {

// An unknown name sets NOT_FOUND and keeps the current locale. Choosing the current locale again
// keeps the open collator.
int TLIBCUnicodeCollatorLocaleSet(const char *szLocale) {
    if (TLIBC_ARG_INVALID(((void *)0) != szLocale, szLocale)) {
        return -1;
    }
    for (const CollatorLocale &locale : kCollatorLocales) {
        if (strcmp(locale.name, szLocale) != 0) {
            continue;
        }
        if (&locale != gLocale) {
            // The next comparison opens the collator of the new locale.
            ucol_close(gCollator);
            gCollator = nullptr;
            gLocale = &locale;
        }
        return 0;
    }
    TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
    return -1;
}

// Returns -1, 0 or 1 after upper-casing both texts, so "abc" and "ABC" compare equal. It returns
// -2 on any error.
int TLIBCUnicodeUTF8StrCaseCmp(const char *szA, const char *szB) {
    if (TLIBC_ARG_INVALID(((void *)0) != szA, szA) || TLIBC_ARG_INVALID(((void *)0) != szB, szB)) {
        return -2;
    }
    return tarnsdk::no_throw(-2, [&] {
        std::u16string a;
        std::u16string b;
        if (!tarnsdk::utf8_to_upper_utf16(szA, a) || !tarnsdk::utf8_to_upper_utf16(szB, b)) {
            return -2;
        }
        UCollator *collator = process_collator();
        if (collator == nullptr) {
            return -2;
        }
        UCollationResult order = ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()),
                                              b.data(), static_cast<int32_t>(b.size()));
        return order == UCOL_LESS ? -1 : (order == UCOL_EQUAL ? 0 : 1);
    });
}

} // extern "C"
