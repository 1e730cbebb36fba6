/* Settings migration steps of the later releases: crontab jobs that moved to other programs,
 * the host name file, dynamic DNS and SMS providers, storage warning thresholds, VPN program
 * paths and the NFS version 4 switch. Same contract as the steps of updater_lib.h. */
#ifndef UPDATER_UPDATER_LIB_LATER_STEPS_H
#define UPDATER_UPDATER_LIB_LATER_STEPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Directory and domain accounts in the name-service switch. */
int UpdateNsswitch(void);

/* Crontab jobs that now start other programs. */
int UpdatePoweroffTask(void);

/* The TFTP service among the firewall's service definitions. */
int UpdateTFTPFirewallService(void);
int UpdateAutoUpdateSchedule(void);

/* The host name file of the name the network settings hold. */
int UpdateHostname(void);

/* Dynamic DNS and SMS providers that were renamed or withdrawn. */
int UpdateDDNSConfDNSPod(void);
int UpdateSMSProvider(void);

/* Folders of network backup archives marked for a rebuild of their metadata. */
int UpdateShareArchiveMeta(void);

/* Appliance settings keys. */
int UpdateWarningPercent(void);
int UpdateNFSv4Enable(void);

/* VPN programs and client settings. */
int UpdateIpsecPath(void);
int UpdateOpenVPNPlugin(void);

#ifdef __cplusplus
}
#endif

#endif
