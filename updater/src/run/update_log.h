/* The update log: a short, timestamped history of update runs kept across reboots. */
#ifndef UPDATER_UPDATE_LOG_H
#define UPDATER_UPDATE_LOG_H

#define SZF_UPDATE_LOG "/var/log/tarnupdate.log"

extern "C" {
/* Empties the log when it has grown beyond 10000 bytes; called once at start. */
void UPDTLogTrim(void);
/* Appends "date<TAB>message" and a line end. A null message does nothing. */
void UPDTLog(const char *szMessage);
}

#endif
