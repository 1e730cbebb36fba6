// Fuzzes the split of a path into volume root and shared folder name: the input is the path
// (up to its first NUL), as an archive database row gives it. Checks: on success the path
// begins with root, "/" and the name; the name is one whole component; the root is the one the
// volume path parser finds; small buffers fail cleanly.
#include <cstdint>
#include <cstring>
#include <string>

#include "tarnsdk/error.h"
#include "tarnsdk/share_path.h"
#include "tarnsdk/volume.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path(reinterpret_cast<const char *>(data),
                           strnlen(reinterpret_cast<const char *>(data), size));
    char szVolume[TLIB_VOLUME_ROOT_MAX];
    char szShare[256];
    if (TARNShareNamePathGet(path.c_str(), szVolume, sizeof(szVolume), szShare, sizeof(szShare)) !=
        0) {
        const int code = TLIBCErrGet();
        check(code == TLIBC_ERR_NOT_FOUND || code == TLIBC_ERR_BUFFER_SMALL);
        return 0;
    }
    const std::string volume = szVolume;
    const std::string share = szShare;
    check(!share.empty() && share.find('/') == std::string::npos);
    check(path.rfind(volume + "/" + share, 0) == 0);
    const char next = path[volume.size() + 1 + share.size()];
    check(next == '\0' || next == '/');
    TLIBVOLUME_ROOT root{};
    check(VolumePathParseEx(path.c_str(), &root) == 0 && volume == root.szRoot);
    // A name buffer one byte too small fails with the buffer code.
    char szSmall[256];
    check(TARNShareNamePathGet(path.c_str(), szVolume, sizeof(szVolume), szSmall, share.size()) ==
              -1 &&
          TLIBCErrGet() == TLIBC_ERR_BUFFER_SMALL);
    return 0;
}
