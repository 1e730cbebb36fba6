/* The share store on a given settings file, and the rules of its folder sections. */
#ifndef TARNSDK_SHARE_STORE_H
#define TARNSDK_SHARE_STORE_H

#include <string>
#include <string_view>

#include "tarnsdk/share.h"

namespace tarnsdk {

int share_enum_at(const char *szConf, PTLIBSZLIST *ppList);
int share_get_at(const char *szConf, const char *szName, PTARN_SHARE pShare);
int share_set_at(const char *szConf, const TARN_SHARE *pShare);

/* False for the sections of the file service itself ([global], [homes], [printers]; section
 * names are compared without case, as the service does). */
bool is_folder_section(std::string_view name);

/* The "status" value: hexadecimal, "0x" prefix optional. False (code 0x3100) when malformed. */
bool parse_share_status(const char *szValue, unsigned int &status);
std::string format_share_status(unsigned int status);

/* Entry format of the file service's settings. */
inline constexpr const char *kShareEntryFormat = "\t%s=%s\n";
inline constexpr const char *kSharePathKey = "path";
inline constexpr const char *kShareStatusKey = "status";

} // namespace tarnsdk

#endif
