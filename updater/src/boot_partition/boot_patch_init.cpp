// The package decides what changes: an entry is rewritten when its image (a regular file) is in
// the updater directory. A missing optional image leaves the installed copy as it is.
#include <cerrno>
#include <sys/stat.h>
#include <syslog.h>

#include "boot_lock.h"
#include "boot_patch.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kLabel = "TARNBootInitPatch";

/* 0 when the missing image may stay missing, -1 otherwise. */
int image_missing(PATCHINFO &entry) {
    entry.fneedupdate = 0;
    if (entry.fmandatory == 1) {
        TLIBC_LOG_ERR("Lake of %s for upgrade", entry.file);
        return -1;
    }
    std::string installed = updt::boot_partition_path(entry.file);
    struct stat st {};
    if (stat(installed.c_str(), &st) != 0 && errno != ENOENT) {
        TLIBC_LOG_ERR("Failed to stat file %s", installed.c_str());
        return -1;
    }
    return 0;
}

} // namespace

namespace updt {

std::string boot_partition_path(const char *szFile) {
    return std::string(SZD_BOOT_MOUNT_POINT) + "/" + szFile;
}

} // namespace updt

extern "C" int TARNBootInitPatch(int count, PATCHINFO *pEntries) {
    for (int i = 0; i < count; ++i) {
        PATCHINFO &entry = pEntries[i];
        struct stat st {};
        bool found = stat(entry.file, &st) == 0;
        if (found && S_ISREG(st.st_mode)) {
            entry.fneedupdate = 1;
            continue;
        }
        // A FIFO, device or socket under an image's name would stall the copy: it counts as an
        // image the package lacks.
        if (!found && errno != ENOENT) {
            syslog(LOG_ERR, "%s(%d): failed to stat file %s", kLabel, __LINE__, entry.file);
            return -1;
        }
        if (image_missing(entry) != 0) {
            return -1;
        }
    }
    return 0;
}
