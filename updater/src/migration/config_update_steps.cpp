// The updater's two migration step tables. They are walked in the order written here, which
// is not the order of the build numbers: some steps rely on the effect of an earlier one.
#include "libconfigupdate.h"
#include "updater_lib.h"
#include "updater_lib_later_steps.h"
#include "updater_lib_migration_steps.h"
#include "updater_lib_store_steps.h"

// Settings changes for old releases and the clean-ups of every update, in their stored order.
extern "C" const CONFIG_UPDATE_STEP gUpgradeSteps[] = {
    {0, UpdateUnlinkManUtil, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, UpdateUnlinkOldPHPConf, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, UpdateCrondConf, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, UpdateTimeZone, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2170, UpdateSSLInterCert, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2173, UpdateBkpSharesToFolders, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2177, UpdateApacheAltPortConf, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2178, UpdateEventPassCrypted, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2198, UpdateSmbPasswdSystemUsers, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2201, UpdatePackageRcScripts, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2205, UpdateEventPasswd, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2205, UpdateSMSPasswd, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2520, UpdateNtpToNtpd, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2532, UpdateSnmpCommunity, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2534, UpdateRecycleBin, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2558, UpdateMailServerConfBackup, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2615, UpdateNtpdToNtpClient, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2615, UpdateDomainDns, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {2636, UpdateDDNSHeartbeat, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3199, UpdateNtpConf, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3134, UpdateSmartTasks, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3142, UpdateGuestNetwork, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3157, UpdateNsswitch, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3174, UpdatePoweroffTask, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3174, UpdateTFTPFirewallService, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3186, UpdateSmbMaxProtocol, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3187, UpdateBackupCrontabToTask, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3202, UpdateBackupTaskCmd, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3716, UpdateLogConvert, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3738, UpdateHostname, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {3736, UpdateAutoUpdateSchedule, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3744, UpdateDDNSConfDNSPod, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3763, UpdateSMSProvider, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3763, UpdateShareArchiveMeta, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3767, UpdateWarningPercent, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3768, UpdateIpsecPath, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3790, UpdateOpenVPNPlugin, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3792, UpdateNFSv4Enable, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3798, UpdateDDNSPasswd, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {3816, UpdateLunBkpDestType, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    CONFIG_UPDATE_STEP_END,
};

// Checks of every boot, whatever release was replaced, in their stored order.
extern "C" const CONFIG_UPDATE_STEP gBootCheckSteps[] = {
    {0, MigrateSetConfigureToNo, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE},
    {0, MigrateCheckInfoMaxLanPort, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {0, MigrateCheckDomainConf, CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE},
    {0, MigrateCheckPciWifi, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {0, MigrateCheckSataDeepSleep, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, UpdateSmbMaxProtocol, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, MigrateCheckSmbRegisterNic, CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {0, MigrateTruncateDpkgStatus, CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    CONFIG_UPDATE_STEP_END,
};
