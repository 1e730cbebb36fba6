// Single keys of settings files: the storage warning thresholds, whose keys were attached to the
// wrong kinds of disk, and the NFS version 4 switch that new releases read.
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"
#include "updater_lib_later_steps.h"
#include "updater_lib_settings.h"

namespace {

constexpr int kThresholdMax = 32;
constexpr const char *kNfsConf = "/etc/nfs/tarn_nfs_conf";
constexpr const char *kNfsV4Key = "nfsv4_enable";

/* The three keys of one threshold, in the order the values rotate. */
struct ThresholdKeys {
    const char *szUsb;
    const char *szSdcard;
    const char *szEsata;
};
constexpr ThresholdKeys kThresholds[] = {
    {"usb_disk_warning_percent", "sdcard_warning_percent", "esata_disk_warning_percent"},
    {"usb_partition_warning_percent", "sdcard_partition_warning_percent",
     "esata_partition_warning_percent"},
};

bool get_threshold(const char *szKey, char (&szValue)[kThresholdMax]) {
    if (TLIBCFileGetKeyValue(kInfoConf, szKey, szValue, sizeof(szValue), 0) <= 0) {
        TLIBC_LOG_ERR("Failed to get key %s from file %s.", szKey, kInfoConf);
        return false;
    }
    return true;
}

bool set_threshold(const char *szKey, const char *szValue) {
    if (TLIBCFileSetKeyValue(kInfoConf, szKey, szValue, kInfoLineFormat) < 0) {
        TLIBC_LOG_ERR("Failed to Set key %s to file %s.", szKey, kInfoConf);
        return false;
    }
    return true;
}

/* usb takes the sdcard value, sdcard the esata value, esata the usb value. */
bool rotate(const ThresholdKeys &keys) {
    char szUsb[kThresholdMax] = "";
    char szSdcard[kThresholdMax] = "";
    char szEsata[kThresholdMax] = "";
    return get_threshold(keys.szUsb, szUsb) && get_threshold(keys.szSdcard, szSdcard) &&
           set_threshold(keys.szUsb, szSdcard) && get_threshold(keys.szEsata, szEsata) &&
           set_threshold(keys.szSdcard, szEsata) && set_threshold(keys.szEsata, szUsb);
}

} // namespace

extern "C" int UpdateWarningPercent(void) {
    for (const ThresholdKeys &keys : kThresholds) {
        if (!rotate(keys)) {
            return -1;
        }
    }
    return 0;
}

// A switch the user set either way is kept.
extern "C" int UpdateNFSv4Enable(void) {
    if (!TLIBCFileExist(kNfsConf) ||
        TLIBCFileGetKeyValue(kNfsConf, kNfsV4Key, nullptr, 0, 0) != 0) {
        return 0;
    }
    if (TLIBCFileSetKeyValue(kNfsConf, kNfsV4Key, "yes", nullptr) < 0) {
        TLIBC_LOG_ERR("TLIBCFileSetKeyValue fail szFile=[%s], szKey=[%s], tarnerr=[0x%04X]",
                      kNfsConf, kNfsV4Key, TLIBCErrGet());
    }
    return 0;
}
