/* The wireless C interface of libtarnwireless. */
#ifndef TARNWIRELESS_WIRELESS_H
#define TARNWIRELESS_WIRELESS_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends "ppp<n>" for every "/sys/class/net/ppp<n>" directory with n above 99 (the links of
 * USB modems): the number appended, or -1 (code 0x0D00 for a null list). */
int TARNUSBModemEnumIf(PTLIBSZLIST *ppList);

#ifdef __cplusplus
}
#endif

#endif
