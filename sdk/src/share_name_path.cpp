// TARNShareNamePathGet: the volume root of a path, then the folder name up to the next "/".
#include <cstring>
#include <string_view>

#include "arg_check.h"
#include "tarnsdk/share_path.h"
#include "tarnsdk/volume.h"

namespace {

// Copies text together with a terminating NUL, so cbOut must be at least size + 1: "docs" needs 5
// bytes. When it is too small, BUFFER_SMALL is set and szOut is left untouched.
bool copy_text(std::string_view text, char *szOut, size_t cbOut) {
    if (text.size() >= cbOut) {
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return false;
    }
    memcpy(szOut, text.data(), text.size());
    szOut[text.size()] = '\0';
    return true;
}

} // namespace

// Splits szPath into the volume root found by VolumePathParseEx and the first component after it.
// If the root of "/vol1/docs/a.txt" is "/vol1", the call gives "/vol1" and "docs".
extern "C" int TARNShareNamePathGet(const char *szPath, char *szVolume, size_t cbVolume,
                                    char *szShare, size_t cbShare) {
    if (TLIBC_ARG_INVALID(((void *)0) != szPath, szPath) ||
        TLIBC_ARG_INVALID(((void *)0) != szVolume, szVolume) ||
        TLIBC_ARG_INVALID(((void *)0) != szShare, szShare)) {
        return -1;
    }
    TLIBVOLUME_ROOT root{};
    if (VolumePathParseEx(szPath, &root) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // The folder name is the whole component after the root's "/".
    std::string_view rest(szPath + strlen(root.szRoot));
    // With no further "/", find returns npos and npos - 1 takes the rest, so "/docs" gives "docs".
    // A bare root, or "//x", gives an empty name, which is reported as NOT_FOUND.
    const std::string_view share =
        rest.starts_with('/') ? rest.substr(1, rest.find('/', 1) - 1) : std::string_view();
    if (share.empty()) {
        TLIBC_ERR_SET(TLIBC_ERR_NOT_FOUND);
        return -1;
    }
    // The volume is copied first, so szVolume is already written when the share name does not fit.
    return copy_text(root.szRoot, szVolume, cbVolume) && copy_text(share, szShare, cbShare) ? 0
                                                                                            : -1;
}
