/* Domain membership on a given settings file of the file service. */
#ifndef TARNSDK_DOMAIN_CONF_H
#define TARNSDK_DOMAIN_CONF_H

#include "tarnsdk/domain.h"

namespace tarnsdk {

int domain_query_at(const char *szConf, PTARN_WINI pWini);
int domain_join_at(const char *szConf, const char *szWorkgroup, const char *szAccount,
                   const char *szPassword);

inline constexpr const char *kDomainSection = "global";
inline constexpr const char *kSecurityKey = "security";
inline constexpr const char *kWorkgroupKey = "workgroup";
inline constexpr const char *kRealmKey = "realm";

} // namespace tarnsdk

#endif
