// Readers of one section: TLIBCFileGetSection and TLIBCFileGetSectionValue.
#include <cstring>
#include <string>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_stream.h"
#include "section_hash.h"
#include "section_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace {

/* Moves the reader past the first header of the section; false when there is none. */
bool find_section(tarnsdk::LineReader &reader, const char *szSection) {
    while (reader.next()) {
        if (tarnsdk::is_header_of(reader.text(), szSection)) {
            return true;
        }
    }
    return false;
}

/* Stores the entries that follow the header, up to the next line that starts with "[". */
bool read_entries(tarnsdk::LineReader &reader, PTLIBSZHASH *ppHash) {
    std::string key;
    std::string value;
    while (reader.next() && !tarnsdk::ends_section_read(reader.text())) {
        std::string_view keyPart;
        std::string_view valuePart;
        if (!tarnsdk::split_entry(reader.text(), keyPart, valuePart)) {
            continue;
        }
        // A later line of the same key replaces the earlier one.
        if (TLIBCSzHashSetValue(ppHash, key.assign(keyPart).c_str(),
                                value.assign(valuePart).c_str()) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace tarnsdk {

bool read_section_entries(const char *szFile, const char *szSection, SzHashOwner &hash) {
    constexpr int kHashSize = 1024;
    PTLIBSZHASH pHash = TLIBCSzHashAlloc(kHashSize);
    if (pHash == nullptr) {
        return false;
    }
    // The hash may grow and move while the section is read into it.
    int entries = TLIBCFileGetSection(szFile, szSection, &pHash);
    hash.reset(pHash);
    if (entries == 0) {
        TLIBC_ERR_SET(TLIBC_ERR_SECTION_NOT_FOUND);
    }
    return entries > 0;
}

} // namespace tarnsdk

extern "C" {

int TLIBCFileGetSection(const char *szFile, const char *szSection, PTLIBSZHASH *ppHash) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection) ||
        TLIBC_ARG_INVALID(((void *)0) != ppHash, ppHash) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppHash, *ppHash)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile input(std::fopen(szFile, "re"));
        if (!input) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        tarnsdk::LineReader reader(input.get());
        if (find_section(reader, szSection) && !read_entries(reader, ppHash)) {
            return -1;
        }
        if (reader.failed()) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        return static_cast<int>((*ppHash)->nItems);
    });
}

int TLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             char *szValue, int cbValue) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSection, szSection) ||
        TLIBC_ARG_INVALID(((void *)0) != szKey, szKey) ||
        TLIBC_ARG_INVALID(((void *)0) != szValue, szValue) ||
        TLIBC_ARG_INVALID(0 < cbValue, cbValue)) {
        return -1;
    }
    tarnsdk::SzHashOwner hash;
    if (!tarnsdk::read_section_entries(szFile, szSection, hash)) {
        return -1;
    }
    const char *found = TLIBCSzHashGetValue(hash.get(), szKey);
    if (found == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // A value longer than the buffer is cut short without notice; callers size for it.
    size_t copied = strnlen(found, static_cast<size_t>(cbValue) - 1);
    std::memcpy(szValue, found, copied);
    szValue[copied] = '\0';
    return 0;
}

} // extern "C"
