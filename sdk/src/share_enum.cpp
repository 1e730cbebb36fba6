// TARNShareEnum: the shared folders are the sections that are not the file service's own.
#include "arg_check.h"
#include "share_store.h"
#include "str_nothrow.h"
#include "szlist_block.h"
#include "tarnsdk/section.h"

namespace tarnsdk {

// Appends the folder sections of szConf to the caller's already allocated list *ppList. Sections
// rejected by is_folder_section are skipped. It returns the list's total item count, including
// items it held before the call: a list of 2 plus a file of [global] and three folders gives 5.
// Otherwise it returns -1.
int share_enum_at(const char *szConf, PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != szConf, szConf) ||
        TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    return no_throw(-1, [&] {
        // The scratch list of every section name is owned here, so it is released on each return
        // path.
        SzListOwner sections(TLIBCSzListAlloc(0));
        if (sections.get() == nullptr) {
            return -1;
        }
        int count = TLIBCFileEnumSection(szConf, sections.address());
        if (count < 0) {
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            const char *szSection = TLIBCSzListGet(sections.get(), i);
            // A failed push returns -1 but leaves the sections already pushed in *ppList.
            if (is_folder_section(szSection) && TLIBCSzListPush(ppList, szSection) < 0) {
                return -1;
            }
        }
        return static_cast<int>((*ppList)->nItem);
    });
}

} // namespace tarnsdk

// The C entry point reads the fixed share settings file.
extern "C" int TARNShareEnum(PTLIBSZLIST *ppList) {
    return tarnsdk::share_enum_at(TARN_SHARE_CONF, ppList);
}
