// TLIBCFileEnumSection: the names of all sections of a file, in file order.
#include <string>

#include "arg_check.h"
#include "file_line_reader.h"
#include "file_stream.h"
#include "section_rules.h"
#include "str_nothrow.h"
#include "tarnsdk/section.h"

namespace {

/* Header lines this long are refused: names are short and the list holds them whole. */
constexpr size_t kMaxHeaderLine = 1024;

} // namespace

// Names are pushed onto the caller's existing list, so the result is the list's total item count,
// including items already in it.
extern "C" int TLIBCFileEnumSection(const char *szFile, PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        tarnsdk::UniqueFile input(std::fopen(szFile, "re"));
        if (!input) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        tarnsdk::LineReader reader(input.get());
        std::string name;
        while (reader.next()) {
            // Only valid headers count; other lines starting with "[" are ignored.
            if (!tarnsdk::is_section_header(reader.text())) {
                continue;
            }
            // The length is that of the raw line, line end included. On refusal the whole call
            // fails, but the names already pushed stay in the list.
            if (reader.raw().size() >= kMaxHeaderLine) {
                TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
                return -1;
            }
            // header_name() returns a view without a terminator, so the name is copied into a
            // string to get a C string.
            if (TLIBCSzListPush(ppList, name.assign(tarnsdk::header_name(reader.text())).c_str()) <
                0) {
                return -1;
            }
        }
        if (reader.failed()) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        return static_cast<int>((*ppList)->nItem);
    });
}
