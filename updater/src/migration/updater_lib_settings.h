/* The appliance settings files that many migration steps read or edit. */
#ifndef UPDATER_UPDATER_LIB_SETTINGS_H
#define UPDATER_UPDATER_LIB_SETTINGS_H

/* Current settings of the appliance. */
inline constexpr const char *kInfoConf = "/etc/tarninfo.conf";
/* Factory settings and capabilities of the model; only read. */
inline constexpr const char *kDefaultInfoConf = "/etc.defaults/tarninfo.conf";
/* Line format of the appliance settings file. */
inline constexpr const char *kInfoLineFormat = "%s=\"%s\"\n";
/* Line format of the file service's sectioned settings. */
inline constexpr const char *kTabEntryFormat = "\t%s=%s\n";

#endif
