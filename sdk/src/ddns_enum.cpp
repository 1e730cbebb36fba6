// TARNDDNSEnumSection: the accounts of the dynamic DNS settings.
#include "tarnsdk/ddns.h"
#include "tarnsdk/section.h"

extern "C" int TARNDDNSEnumSection(PTLIBSZLIST *ppList) {
    return TLIBCFileEnumSection(TARN_DDNS_CONF, ppList);
}
