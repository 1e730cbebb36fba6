// The System Migration copy: the new system images kept in "/.tarn/patch" of the root partition
// so that the system can later be migrated to other disks. Failures here never fail the update.
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <vector>

#include "disk_sys_device_path_get.h"
#include "mount_volume.h"
#include "run_settings.h"
#include "staging.h"
#include "system_patch_file_get.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"

namespace {

constexpr size_t kNameBufferSize = 1024;

std::vector<std::string> patch_file_names() {
    char slots[kNameBufferSize] = {};
    int count = UPDTSystemPatchFileGet(slots, sizeof(slots));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(slots + static_cast<size_t>(i) * UPDT_PATCH_NAME_SLOT);
    }
    return names;
}

// Runs a tool in the updater directory and gives its exit status.
int run_tool(std::vector<const char *> argv) {
    argv.push_back(nullptr);
    return TLIBCExecv(argv[0], argv.data(), 1);
}

// Only logs: the copy is tried whatever the estimate says.
bool estimate_space(const std::vector<std::string> &names) {
    struct statfs fs {};
    if (statfs(SZ_TMP_ROOT, &fs) != 0) {
        TLIBC_LOG_ERR("failed to statfs %s", SZ_TMP_ROOT);
        TLIBC_LOG_ERR("not enough space for backup tarn image.");
        return false;
    }
    long long remaining = static_cast<long long>(fs.f_bsize) * static_cast<long long>(fs.f_bavail);
    for (const std::string &name : names) {
        struct stat st {};
        if (stat(name.c_str(), &st) != 0) {
            TLIBC_LOG_ERR("can't stat file %s", name.c_str());
            return true;
        }
        remaining -= static_cast<long long>(st.st_blocks) * 512;
    }
    if (remaining < 0) {
        TLIBC_LOG_ERR("not enough space.");
    }
    return true;
}

/* A FIFO, device or socket under a package name would keep the copy tool waiting (or reading
 * without end): such a file is not copied. */
bool is_special_file(const std::string &name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) ||
                                            S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode));
}

void copy_images(const std::vector<std::string> &names, const std::string &target) {
    if (!estimate_space(names)) {
        return;
    }
    int status = run_tool({"/bin/rm", "-rf", target.c_str()});
    if (status != 0) {
        TLIBC_LOG_ERR("fail to clear tarn boot folder (%s). WEXITSTATUS()=%d", target.c_str(),
                      status);
    }
    status = run_tool({"/bin/mkdir", "-p", target.c_str()});
    if (status != 0) {
        TLIBC_LOG_ERR("fail to create tarn boot folder (%s). WEXITSTATUS()=%d", target.c_str(),
                      status);
        TLIBC_LOG_ERR("fail to make tarn boot folder (%s).", target.c_str());
        return;
    }
    for (const std::string &name : names) {
        if (is_special_file(name)) {
            TLIBC_LOG_ERR("skip %s: not a regular file", name.c_str());
            continue;
        }
        status = run_tool({"/bin/cp", "-f", name.c_str(), target.c_str()});
        if (status != 0) {
            TLIBC_LOG_ERR("fail to backup image files. file(%s), to path(%s), WEXITSTATUS()=%d",
                          name.c_str(), target.c_str(), status);
            TLIBC_LOG_ERR("fail to back up image to %s", target.c_str());
            return;
        }
    }
    TLIBC_LOG_ERR("successfully backup image for System Migration in path (%s).", target.c_str());
}

} // namespace

extern "C" void UPDTBackupSystemImages(void) {
    std::vector<std::string> names = patch_file_names();
    if (names.empty()) {
        TLIBC_LOG_ERR("fail to get system patch file names");
        return;
    }
    char device[64];
    UPDTDiskSysDevicePathGet(device, sizeof(device));
    if (UPDTMountRoot(device) != 0) {
        TLIBC_LOG_ERR("fail to mount root partition at %s", SZ_TMP_ROOT);
        UPDTForceUnmount(SZ_TMP_ROOT);
        return;
    }
    copy_images(names, std::string(SZ_TMP_ROOT) + "/.tarn/patch");
    UPDTForceUnmount(SZ_TMP_ROOT);
}
