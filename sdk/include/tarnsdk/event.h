/* The event text catalogue: one sectioned file per language, "/usr/tarn/tarnsdk/texts/<lang>/
 * events", whose sections are event groups (the id with its top twelve bits kept, "%lX") and
 * whose keys are event ids ("%lX") with message templates as values; "@1" to "@4" in a template
 * stand for the event's parameters. And the conversion of one old event log record into a line
 * of the text logs. */
#ifndef TARNSDK_EVENT_H
#define TARNSDK_EVENT_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_EVENT_TEXTS_DIR "/usr/tarn/tarnsdk/texts/"

/* The message of an event with its parameters filled in (null ones leave their placeholder),
 * as a new string the caller frees; null when the event, its group or its template is missing
 * or empty. Catalogue groups are read once per process. */
char *TARNEventTextGet(unsigned long id, const char *szLang, const char *szParam1,
                       const char *szParam2, const char *szParam3, const char *szParam4);

/* Writes the text log line of one old log record body of cb bytes:
 * "<level>\t<local time>\t<user>:\t<message>\n". Malformed records and events without a
 * message write nothing. */
void TARNLogRecordConvert(FILE *pOut, const unsigned char *pBody, size_t cb);

#ifdef __cplusplus
}
#endif

#endif
