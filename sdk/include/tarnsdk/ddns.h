/* Dynamic DNS accounts: one section of "/etc/ddns.conf" per provider account. */
#ifndef TARNSDK_DDNS_H
#define TARNSDK_DDNS_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_DDNS_CONF "/etc/ddns.conf"

/* Appends the account section names, in file order, to the caller's list (which may move as
 * it grows): their number, or -1 when the file cannot be read. */
int TARNDDNSEnumSection(PTLIBSZLIST *ppList);

#ifdef __cplusplus
}
#endif

#endif
