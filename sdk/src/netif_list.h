/* The interface listing of a given directory, for callers that point it elsewhere. */
#ifndef TARNSDK_NETIF_LIST_H
#define TARNSDK_NETIF_LIST_H

#include "tarnsdk/szlist.h"

namespace tarnsdk {

/* TARNNetIfEnum on the entries of szDir. */
int netif_enum_at(const char *szDir, PTLIBSZLIST *ppList);

} // namespace tarnsdk

#endif
