// Entry line formats of sectioned files and the text of a section as written.
#include "section_format.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "arg_check.h"
#include "file_line_format.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace tarnsdk {

namespace {

/* "%s", then "=", then a second "%s", then "\n", in this order. */
bool has_entry_shape(std::string_view format) {
    // The parts are searched in order, each after the previous one. For "\t%s=\"%s\"\n", the key
    // is at 1, "=" at 3, the value at 5, and a "\n" follows. "%s: %s\n" fails for lack of "=", and
    // "%s=%s" fails for lack of "\n".
    size_t key = format.find("%s");
    size_t equals = key == std::string_view::npos ? key : format.find('=', key + 2);
    size_t value = equals == std::string_view::npos ? equals : format.find("%s", equals + 1);
    return value != std::string_view::npos &&
           format.find('\n', value + 2) != std::string_view::npos;
}

// Slot keys and values are byte offsets from the start of the hash block, and a key offset of 0
// marks an empty slot.
const char *slot_text(const TLIBSZHASH *pHash, uint32_t offset) {
    return reinterpret_cast<const char *>(pHash) + offset;
}

bool has_line_end(const char *szText) {
    return std::strchr(szText, '\n') != nullptr;
}

} // namespace

// A null format selects the default without any checks. Any other format must pass both the shape
// check and accepted_line_format().
const char *accepted_section_format(const char *szFormat) {
    if (szFormat == nullptr) {
        return kDefaultLineFormat;
    }
    // The shape makes lines that read back as entries; the conversion check keeps the format
    // from reading arguments that are not there.
    if (!has_entry_shape(szFormat)) {
        // The caller build_section_text() replaces this code with TLIBC_ERR_BAD_PARAMETER.
        TLIBC_ERR_SET(TLIBC_ERR_LINE_FORMAT);
        return nullptr;
    }
    return accepted_line_format(szFormat);
}

bool build_section_text(const char *szSection, const TLIBSZHASH *pHash, const char *szFormat,
                        std::string &text) {
    const char *format = accepted_section_format(szFormat);
    if (format == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return false;
    }
    text.clear();
    // With a null name, only the entry lines are produced.
    if (szSection != nullptr) {
        if (TLIBC_ARG_INVALID(!has_line_end(szSection), szSection)) {
            return false;
        }
        text.append("[").append(szSection).append("]\n");
    }
    if (pHash == nullptr) {
        return true;
    }
    std::string key;
    std::string line;
    // Lines follow slot order, not the order the keys were set.
    for (uint32_t i = 0; i < pHash->nSlots; ++i) {
        const TLIBSZHASH_SLOT &slot = pHash->slots[i];
        if (slot.key == 0) {
            continue;
        }
        const char *szKey = slot_text(pHash, slot.key);
        const char *szValue = slot_text(pHash, slot.value);
        // A line end in any key or value fails the whole build. The caller then discards the
        // partly built text.
        if (TLIBC_ARG_INVALID(!has_line_end(szKey), szKey) ||
            TLIBC_ARG_INVALID(!has_line_end(szValue), szValue)) {
            return false;
        }
        if (!format_line(format, key.assign(szKey), szValue, line)) {
            return false;
        }
        text.append(line);
    }
    return true;
}

} // namespace tarnsdk

extern "C" {

// Returns 1 for a null format or an accepted one, and 0 otherwise.
int TLIBCFileCheckFormat(const char *szFormat) {
    return tarnsdk::accepted_section_format(szFormat) != nullptr ? 1 : 0;
}

// The text is built in full before anything is written, so a rejected format writes nothing. A
// short write reports TLIBC_ERR_WRITE, and the stream is not flushed here.
int TLIBCSzHash2File(FILE *pFile, const char *szSection, const TLIBSZHASH *pHash,
                     const char *szFormat) {
    if (TLIBC_ARG_INVALID(((void *)0) != pFile, pFile)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        std::string text;
        if (!tarnsdk::build_section_text(szSection, pHash, szFormat, text)) {
            return -1;
        }
        if (std::fwrite(text.data(), 1, text.size(), pFile) != text.size()) {
            TLIBC_ERR_SET(TLIBC_ERR_WRITE);
            return -1;
        }
        return 0;
    });
}

} // extern "C"
