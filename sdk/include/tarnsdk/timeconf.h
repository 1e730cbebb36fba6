/* Time settings of the appliance: the time zone and the time daemon's configuration. */
#ifndef TARNSDK_TIMECONF_H
#define TARNSDK_TIMECONF_H

#ifdef __cplusplus
extern "C" {
#endif

/* Zone files, one per zone name, and "tzlist" (zone name = short zone description). */
#define TARN_ZONEINFO_DIR "/usr/share/zoneinfo/Timezone/"
#define TARN_NTP_CONF "/etc/ntp.conf"

/* Reads the configured zone name ("timezone" of the appliance settings). *pcbZone holds the
 * buffer size; when it is too small: -1 with code 0x0100 and *pcbZone the size needed.
 * 0 on success, -1 on other failures. */
int TARNZoneGet(char *szZone, int *pcbZone);
/* Installs a zone: its file becomes "/etc/localtime", the settings, "/etc/TZ" and
 * "/etc/sysconfig/clock" name it, and the process and the kernel take its offset. 1 on
 * success, -1 on failure. Names with empty, "." or ".." components are refused. */
int TARNZoneSet(const char *szZone);

/* Edits the first line of "/etc/ntp.conf" that contains the pattern (comments never match):
 * with a line, replaces it (or appends the line when none matches); without, removes it (none
 * matching is fine). 0 or -1. */
int TARNTimeUpdateConf(const char *szPattern, const char *szLine);

#ifdef __cplusplus
}
#endif

#endif
