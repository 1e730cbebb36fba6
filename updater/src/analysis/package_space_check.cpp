// Is there a data volume with room for the packages? Only internal volumes count against the
// package; a system with external volumes only is left to the later steps.
#include "analysis.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mntent.h>
#include <sys/statfs.h>

#include "run_settings.h"
#include "tarnsdk/error.h"
#include "tarnsdk/szlist.h"
#include "tarnsdk/volume.h"
#include "update_message.h"

namespace {

// Prefix of every log line this check writes.
constexpr const char *kFunction = "CheckPackageSize";

// Lets unique_ptr free the list through the SDK's own free call.
struct ListDeleter {
    void operator()(TLIBSZLIST *pList) const { TLIBCSzListFree(pList); }
};
using ListPtr = std::unique_ptr<TLIBSZLIST, ListDeleter>;

// Only mounts under "/volume" whose options begin with "rw" and whose type is not aufs are
// counted.
bool is_candidate_mount(const mntent &entry) {
    return strncmp(entry.mnt_dir, "/volume", strlen("/volume")) == 0 &&
           strncmp(entry.mnt_opts, "rw", 2) == 0 && strcmp(entry.mnt_type, "aufs") != 0;
}

// Mount points of read-write data volumes, in the order of the mount table.
ListPtr volume_mount_points() {
    ListPtr list(TLIBCSzListAlloc(0));
    if (!list) {
        return nullptr;
    }
    std::unique_ptr<FILE, decltype(&endmntent)> mounts(setmntent("/proc/mounts", "re"), &endmntent);
    if (!mounts) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return nullptr;
    }
    mntent entry{};
    char buffer[4096];
    while (getmntent_r(mounts.get(), &entry, buffer, sizeof(buffer)) != nullptr) {
        if (!is_candidate_mount(entry)) {
            continue;
        }
        // The push takes the list's address and can hand back another pointer, so ownership is
        // released and taken back around it.
        TLIBSZLIST *raw = list.release();
        int pushed = TLIBCSzListPush(&raw, entry.mnt_dir);
        list.reset(raw);
        if (pushed < 0) {
            return nullptr;
        }
    }
    return list;
}

bool is_internal_volume(const char *szPath) {
    TLIBVOLUME_ROOT info{};
    return VolumePathParseEx(szPath, &info) == 0 && info.type == TLIB_VOLUME_TYPE_INTERNAL;
}

long long available_kib(const char *szPath) {
    struct statfs st {};
    // A volume whose statfs fails counts as having 0 KiB and never qualifies.
    if (statfs(szPath, &st) != 0) {
        return 0;
    }
    // Block size times free blocks, in KiB: 4096 × 1000 bytes gives 4000.
    return static_cast<long long>(st.f_bsize) * static_cast<long long>(st.f_bavail) / 1024;
}

// Logs every outcome and turns any nonzero error into the space error code.
int finish(int err) {
    TLIBC_LOG_ERR("%s, err=%d", kFunction, err);
    return err == 0 ? 0 : UPDT_ERR_SPACE;
}

} // namespace

extern "C" int CheckPackageSize(long long packageExtractSize) {
    // A size too big to double asks for all there is rather than wrapping into a small one.
    const long long required =
        packageExtractSize > LLONG_MAX / 2 ? LLONG_MAX : 2 * packageExtractSize;
    ListPtr paths = volume_mount_points();
    if (!paths) {
        TLIBC_LOG_ERR("Failed to enumerate file system path, errno=%d \n", TLIBCErrGet());
        return finish(-1);
    }
    const int listed = static_cast<int>(paths->nItem);
    int external = 0;
    int walked = 0;
    bool qualified = false;
    // Stops at the first internal volume with strictly more free KiB than required; external
    // volumes are only counted.
    for (int i = 0; i < listed && !qualified; ++i, ++walked) {
        const char *path = TLIBCSzListGet(paths.get(), i);
        if (!is_internal_volume(path)) {
            ++external;
            continue;
        }
        qualified = available_kib(path) > required;
    }
    // When every visited volume is external, including when no volume is listed, the check passes.
    if (walked == external) {
        return finish(0);
    }
    TLIBC_LOG_ERR("[%s] Find [%d] internal volume, external volume count= [%d]", kFunction, listed,
                  external);
    if (qualified) {
        return finish(0);
    }
    char message[256];
    snprintf(message, sizeof(message),
             "Insufficient capacity for update. Please make sure the volume has at least %.2f MB "
             "available.",
             static_cast<double>(required / 1024 + 1));
    UPDTSetExtraMessage(message);
    return finish(-1);
}
