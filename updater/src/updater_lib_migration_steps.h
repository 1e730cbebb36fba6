/* Settings migration steps of the network and guest network, the time service, the event logs
 * and the stored passwords. Same contract as the steps of updater_lib.h. */
#ifndef UPDATER_UPDATER_LIB_MIGRATION_STEPS_H
#define UPDATER_UPDATER_LIB_MIGRATION_STEPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Network: wireless leftovers on models without a PCI card, and the guest network. */
int MigrateCheckPciWifi(void);
int UpdateGuestNetwork(void);

/* Time zone and time service. */
int UpdateTimeZone(void);
int UpdateNtpToNtpd(void);
int UpdateNtpdToNtpClient(void);
int UpdateNtpConf(void);

/* Event logs of old releases into the text logs. */
int UpdateLogConvert(void);

/* Stored passwords of outside services. */
int UpdateEventPassCrypted(void);
int UpdateEventPasswd(void);
int UpdateSMSPasswd(void);
int UpdateDDNSPasswd(void);

#ifdef __cplusplus
}
#endif

#endif
