/* The name-service switch file: which sources the C library asks for accounts and groups. */
#ifndef TARNSDK_NSSWITCH_H
#define TARNSDK_NSSWITCH_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_NSSWITCH_CONF "/etc/nsswitch.conf"

/* Turns the source on in the "passwd", "shadow" and "group" lines of the file (appended to each
 * line that lacks it). "winbind" goes last but for "ldap", which moves behind it when it is on.
 * Lines that already list the source are left as they are; the file is rewritten only when a line
 * changes, through a temporary file beside it. 0, or -1 with the error record set (0x0D00 bad
 * argument, 0x0900 or 0x0A00 when the file cannot be read, 0x0B00 or 0x2800 when it cannot be
 * written). */
int TARNNsswitchSourceEnable(const char *szFile, const char *szSource);

#ifdef __cplusplus
}
#endif

#endif
