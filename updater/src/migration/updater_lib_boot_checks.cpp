// Checks of every boot that keep the appliance settings in line with the model and with how
// the system was installed.
#include <cerrno>
#include <fcntl.h>

#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "unique_fd.h"
#include "updater_lib.h"
#include "updater_lib_settings.h"

namespace {

constexpr const char *kWebInstallMarker = "/.WEBINST_OK";
constexpr const char *kGroupInstallMarker = "/.GRINST_OK";
constexpr const char *kDpkgStatus = "/var/lib/dpkg/status";
constexpr int kMaxLanPortSize = 32;

const char *outcome(int result) {
    return result < 0 ? "Failed" : "Success";
}

} // namespace

// An installation finished by the web installer or a group install leaves a marker; without
// one the appliance must go through its first configuration again.
extern "C" int MigrateSetConfigureToNo(void) {
    if (TLIBCFileExist(kWebInstallMarker) || TLIBCFileExist(kGroupInstallMarker)) {
        return 0;
    }
    if (TLIBCINFOSetKeyValue("configured", "no") < 0) {
        TLIBC_LOG_ERR("[%s] Failed to set 'configured' of /etc/tarninfo.conf to no", __func__);
        return -1;
    }
    TLIBC_LOG_ERR("[%s] Success to set 'configured' of /etc/tarninfo.conf to no", __func__);
    return 0;
}

// The number of network ports is a property of the model: take it from the factory settings.
extern "C" int MigrateCheckInfoMaxLanPort(void) {
    char szMaxLanPort[kMaxLanPortSize] = "";
    int result = 0;
    if (TLIBCFileGetKeyValue(kDefaultInfoConf, "maxlanport", szMaxLanPort, sizeof(szMaxLanPort),
                             0) <= 0) {
        TLIBC_LOG_ERR("[%s] failed to get maxlanport from /etc.defaults/tarninfo.conf "
                      "errno=" TLIBC_ERR_POS_FMT,
                      __func__, TLIBC_ERR_POS_ARGS);
        result = -1;
    } else if (TLIBCFileSetKeyValue(kInfoConf, "maxlanport", szMaxLanPort, kInfoLineFormat) < 0) {
        TLIBC_LOG_ERR("[%s] failed to set maxlanport(%s) into /etc/tarninfo.conf "
                      "errno=" TLIBC_ERR_POS_FMT,
                      __func__, szMaxLanPort, TLIBC_ERR_POS_ARGS);
        result = -1;
    }
    TLIBC_LOG_ERR("[%s] %s !", __func__, outcome(result));
    return result;
}

// Deep sleep settings only belong on models whose factory settings offer them.
extern "C" int MigrateCheckSataDeepSleep(void) {
    if (TLIBCFileGetKeyValue(kDefaultInfoConf, "sata_deep_sleep_en", nullptr, 0, 0) != 0) {
        return 0; // offered, or the factory settings cannot be read: leave the settings alone
    }
    if (TLIBCFileRemoveKey(kInfoConf, "sata_deep_sleep_en") < 0) {
        TLIBC_LOG_ERR("Failed to TLIBCFiIleRemoveKey: %s", "sata_deep_sleep_en");
    }
    if (TLIBCFileRemoveKey(kInfoConf, "satadeepsleeptimer") < 0) {
        TLIBC_LOG_ERR("Failed to TLIBCFileRemoveKey: %s", "satadeepsleeptimer");
    }
    return 0;
}

// The package database of the old release describes packages that are gone.
extern "C" int MigrateTruncateDpkgStatus(void) {
    tarnsdk::UniqueFd status(open(kDpkgStatus, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!status) {
        TLIBC_LOG_ERR("Failed to truncate the file [%s] [%m]", kDpkgStatus);
        return -1;
    }
    return 0;
}
