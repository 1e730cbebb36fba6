/* Network interfaces present on the system: the entries of "/sys/class/net", one per interface
 * the kernel knows (an emulated appliance seeds that directory in its root). */
#ifndef TARNSDK_NETIF_H
#define TARNSDK_NETIF_H

#include "tarnsdk/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_NETIF_DIR "/sys/class/net"

/* Appends the interface names, in byte order, to the caller's list (which may move as it
 * grows). Returns the number of interfaces found or -1 (code 0x0900 when the directory cannot
 * be read). */
int TARNNetIfEnum(PTLIBSZLIST *ppList);

#ifdef __cplusplus
}
#endif

#endif
