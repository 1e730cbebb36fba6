// TARNNetIfEnum: the network interfaces the kernel lists under "/sys/class/net".
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <string>
#include <vector>

#include "arg_check.h"
#include "netif_list.h"
#include "str_nothrow.h"
#include "tarnsdk/netif.h"
#include "unique_dir.h"

namespace tarnsdk {

// Appends the entry names of szDir, other than "." and "..", to an existing list in sorted order.
// Returns how many were added, or -1.
int netif_enum_at(const char *szDir, PTLIBSZLIST *ppList) {
    if (TLIBC_ARG_INVALID(((void *)0) != szDir, szDir) ||
        TLIBC_ARG_INVALID(((void *)0) != ppList, ppList) ||
        TLIBC_ARG_INVALID(((void *)0) != *ppList, *ppList)) {
        return -1;
    }
    // The directory's names are gathered into a vector and sorted before any is pushed to the
    // list.
    return no_throw(-1, [&] {
        tarnsdk::UniqueDir dir(opendir(szDir));
        if (!dir) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        std::vector<std::string> names;
        // errno is cleared before every readdir, so that a null result can be told apart: end of
        // directory leaves errno at zero, while a read error sets it.
        errno = 0;
        while (const dirent *entry = readdir(dir.get())) {
            std::string name(entry->d_name);
            if (name != "." && name != "..") {
                names.push_back(std::move(name));
            }
            errno = 0;
        }
        if (errno != 0) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        // readdir order is not defined, so sorting gives the same order on every call.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            // On a push failure, names pushed earlier stay in the caller's list.
            if (TLIBCSzListPush(ppList, name.c_str()) < 0) {
                return -1;
            }
        }
        return static_cast<int>(names.size());
    });
}

} // namespace tarnsdk

// The same enumeration on the fixed system network interface directory.
extern "C" int TARNNetIfEnum(PTLIBSZLIST *ppList) {
    return tarnsdk::netif_enum_at(TARN_NETIF_DIR, ppList);
}
