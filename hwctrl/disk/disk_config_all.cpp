/* The disk configuration pass: every rule of the model applied to every disk it names. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <strings.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "disk_sysfs.h"
#include "hwctrl/disk_config.h"
#include "tarnsdk/error.h"
#include "tarnsdk/exec.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"

namespace {

constexpr int kEnumFilter =
    TARN_DISK_LOCATION_INTERNAL | TARN_DISK_LOCATION_EUNIT | TARN_DISK_LOCATION_SATA;
constexpr int kErrEnum = 0x9900;
constexpr int kErrDevicePath = 0x9A00;
constexpr int kErrRules = 0x2B00;
constexpr std::size_t kMaxArguments = 16;

/* A rule names a disk by a part of its model, or "ALL"; a rule without a model names none. */
bool rule_matches(const DISK_CTL_INFO &rule, const TARN_DISK_INFO &disk) {
    if (rule.szModel[0] == '\0') {
        return false;
    }
    return strcasecmp(rule.szModel, "ALL") == 0 ||
           strcasestr(disk.szModel, rule.szModel) != nullptr;
}

/* Device paths handed to a rule's command: a plain path of letters, digits and "/_-". */
bool plain_path(const char *path) {
    return path[0] == '/' &&
           std::strspn(path, "abcdefghijklmnopqrstuvwxyz"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/_-") == std::strlen(path);
}

/* Runs a rule's command with the device path as its last argument. The words of the action
 * become the program and its arguments; no shell sees them. */
void run_action(const char *action, const char *devPath) {
    std::istringstream words(action);
    std::vector<std::string> argv;
    for (std::string word; words >> word;) {
        argv.push_back(word);
    }
    if (argv.empty() || argv.size() >= kMaxArguments || !plain_path(devPath)) {
        syslog(LOG_ERR, "%s:%d refused disk command [%s] for %s", __FILE_NAME__, __LINE__, action,
               devPath);
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
        return;
    }
    argv.push_back(devPath);
    std::vector<const char *> pointers;
    for (const std::string &word : argv) {
        pointers.push_back(word.c_str());
    }
    pointers.push_back(nullptr);
    if (TLIBCExecv(pointers[0], pointers.data(), 1) != 0) {
        TLIBC_ERR_SET(TLIBC_ERR_CHILD);
    }
}

/* Switches the expansion-unit deep sleep off for a disk of a matching unit: true when the
 * block list was written. */
bool apply_deep_sleep_off(const DISK_CTL_INFO &rule, const TARN_DISK_INFO &disk) {
    char unique[32] = {};
    if (TARNEBoxUnitUniqueGetByDevPath(disk.szDevPath, unique, sizeof(unique)) != 0 ||
        strcasestr(unique, rule.szEunit) == nullptr) {
        return false;
    }
    syslog(LOG_ERR, "%s:%d %s apply deep sleep off\n", __FILE_NAME__, __LINE__, disk.szDevPath);
    TARNDiskSetSleepTimer(disk.szDevPath, TIMER_EUNIT_DEEP_SLEEP, 0);
    if (TLIBCFileExist(TARN_DISK_DEEP_SLEEP_BLOCK_LIST) != 1) {
        TLIBCFileTouch(TARN_DISK_DEEP_SLEEP_BLOCK_LIST);
    }
    TLIBCFileSetKeyValue(TARN_DISK_DEEP_SLEEP_BLOCK_LIST, disk.szDevPath, "yes", "%s=\"%s\"\n");
    return true;
}

/* Applies the rules to one disk; true when a deep sleep block was written. */
bool configure_disk(const TARN_DISK_CONTROL &rules, const TARN_DISK_INFO &disk) {
    bool blocked = false;
    for (int r = 0; r < rules.num; ++r) {
        const DISK_CTL_INFO &rule = rules.rgDiskControl[r];
        if (!rule_matches(rule, disk)) {
            continue;
        }
        std::optional<std::string> name = hwctrl::device_name(disk.szDevPath);
        if (!name) {
            TLIBC_ERR_SET(kErrDevicePath);
            break;
        }
        if (std::strcmp(rule.szAction, TARN_DISK_WCACHE_OFF_ACTION) == 0) {
            if (!DiskDeepSleepSupport(name->c_str())) {
                continue;
            }
            if (TARNSetWcacheOffDiskDev(disk.szDevPath) != 0) {
                TLIBC_ERR_SET(TLIBC_ERR_CHILD);
            }
            if (TLIBCFileExist(TARN_DISK_FORCE_WCACHE_ENABLE) == 1) {
                continue;
            }
        } else if (std::strcmp(rule.szAction, TARN_DISK_EUNIT_DSLEEP_OFF_ACTION) == 0) {
            blocked = apply_deep_sleep_off(rule, disk) || blocked;
            continue;
        }
        run_action(rule.szAction, disk.szDevPath);
    }
    return blocked;
}

} // namespace

extern "C" {

int DiskDeepSleepSupport(const char *devName) {
    if (devName == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return 0;
    }
    char path[4095];
    std::snprintf(path, sizeof(path), "/sys/block/%s/device/tarn_deep_sleep_support", devName);
    tarnsdk::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return 0;
    }
    char text[8] = {};
    if (read(fd.get(), text, sizeof(text) - 1) <= 0) {
        TLIBC_ERR_SET(TLIBC_ERR_READ);
        return 0;
    }
    return std::strtol(text, nullptr, 10) != 0 ? 1 : 0;
}

int TARNDiskConfigAll(void) {
    TARN_DISK_INFO *disks = nullptr;
    int count = DiskInfoEnum(&disks, kEnumFilter);
    if (count < 0) {
        TLIBC_ERR_SET(kErrEnum);
        return count;
    }
    TARN_DISK_CONTROL *rules = nullptr;
    if (TARNDiskParseConfigEnum(TARN_DISK_CONFIG_FILE, &rules) != 0) {
        TLIBC_ERR_SET(kErrRules);
        DiskInfoEnumFree(disks);
        return count;
    }
    bool blocked = false;
    for (const TARN_DISK_INFO *disk = disks; disk != nullptr; disk = disk->pNext) {
        blocked = configure_disk(*rules, *disk) || blocked;
    }
    TARNDiskParseConfigEnumFree(rules);
    DiskInfoEnumFree(disks);
    if (blocked) {
        return 0;
    }
    if (TLIBCFileExist(TARN_DISK_DEEP_SLEEP_BLOCK_LIST) == 1 &&
        unlink(TARN_DISK_DEEP_SLEEP_BLOCK_LIST) != 0) {
        syslog(LOG_ERR, "%s:%d Failed to delete the eunit deep sleep black list", __FILE_NAME__,
               __LINE__);
        return count;
    }
    return 0;
}

} // extern "C"
