/* The SMB advanced options on given files. */
#ifndef TARNSDK_SMBINFO_CONF_H
#define TARNSDK_SMBINFO_CONF_H

#include "tarnsdk/smbinfo.h"

namespace tarnsdk {

int smbinfo_get_at(const char *szConf, PTARN_SMBINFO pInfo);
/* szTemp: the temporary file that is renamed over szConf. */
int smbinfo_set_at(const char *szConf, const char *szTemp, const TARN_SMBINFO *pInfo);

inline constexpr const char *kSmbInfoSection = "global";
inline constexpr const char *kSmbInfoTemp = "/usr/tarn/etc/smbinfo.conf.tmp";
inline constexpr const char *kSmbInfoEntryFormat = "    %s=%s\n";

} // namespace tarnsdk

#endif
