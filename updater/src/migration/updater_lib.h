/* Settings migration steps. Each takes nothing, logs its own failures and returns 0, or a
 * negative value when it failed; none of them ends the process. */
#ifndef UPDATER_UPDATER_LIB_H
#define UPDATER_UPDATER_LIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Checks of every boot. */
int MigrateSetConfigureToNo(void);
int MigrateCheckInfoMaxLanPort(void);
int MigrateCheckDomainConf(void);
int MigrateCheckSataDeepSleep(void);
int MigrateCheckSmbRegisterNic(void);
int MigrateTruncateDpkgStatus(void);

/* Clean-ups of every update. */
int UpdateUnlinkManUtil(void);
int UpdateUnlinkOldPHPConf(void);
int UpdateCrondConf(void);

/* Steps for releases up to a build number. */
int UpdateSSLInterCert(void);
int UpdateApacheAltPortConf(void);
int UpdateSmbPasswdSystemUsers(void);
int UpdatePackageRcScripts(void);
int UpdateSnmpCommunity(void);
int UpdateRecycleBin(void);
int UpdateMailServerConfBackup(void);
int UpdateDomainDns(void);
int UpdateDDNSHeartbeat(void);
int UpdateSmbMaxProtocol(void);

#ifdef __cplusplus
}
#endif

#endif
